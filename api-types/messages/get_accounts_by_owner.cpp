/*
 * Writes the owner-account filter and defines the getAccountsByOwner writers and readers.
 * AccountFilterCodec::write holds the only hand-written logic; every other conversion forwards to
 * the generic record code.
 */
#include "api-types/messages/get_accounts_by_owner.hpp"

#include <type_traits>

namespace tavro::api::get_accounts_by_owner {

json::Value AccountFilterCodec::write(const AccountFilter& filter) {
  return std::visit(
      [](const auto& variant) {
        using V = std::remove_cvref_t<decltype(variant)>;
        json::Value out = json::Value::object();
        json::Members& members = json::members_of(out);
        // "type" goes in before any member of the variant, so it always comes first. For
        // ProgramAccounts, which declares no json_record or json_fields, out stays
        // {"type":"programAccounts"}.
        members.emplace_back("type", std::string(V::type));
        if constexpr (json::Record<V>) {
          json::Value own = json::to_json(variant);
          // The variant's own members are moved out of the temporary and keep their order.
          // TokenAccounts with mint "M" gives {"type":"tokenAccounts","mint":"M"}, and
          // StakeAccounts with neither member set gives only the type.
          for (auto& member : json::members_of(own)) {
            members.push_back(std::move(member));
          }
        }
        return out;
      },
      filter);
}

json::Value GetAccountsByOwnerConfig::to_json() const { return json::to_json(*this); }
TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetAccountsByOwnerRequest)
TAVRO_JSON_DEFINE_READERS(OwnerAccount)
TAVRO_JSON_DEFINE_READERS(PaginationInfo)
TAVRO_JSON_DEFINE_READERS(GetAccountsByOwnerResponse)

}  // namespace tavro::api::get_accounts_by_owner
