// Node replies as the RPC client reads them: the HTTP status and body, then
// the "result" member as the operation's record; neither may fail other
// than with its error. The input's first byte
// picks the record, the next two the status (most often 200); the rest is
// the body.

#include "cdk/rpc/client.hpp"
#include "cdk/rpc/reply.hpp"
#include "fuzz/fuzz_support.hpp"
#include "fuzz/records.hpp"

using namespace tavro;

TAVRO_FUZZ_TARGET {
  if (size < 3) {
    return 0;
  }
  cdk::rpc::HttpResponse response;
  const std::uint16_t status = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
  response.status = status % 4 == 0 ? status : 200;
  response.body = std::string(fuzz::as_text(data + 3, size - 3));
  const auto result = cdk::rpc::result_of_reply(std::move(response));
  if (!result) {
    return 0;
  }
  fuzz::visit_record(data[0], [&]<class R>() { (void)cdk::rpc::detail::read_result<R>(*result); });
  return 0;
}
