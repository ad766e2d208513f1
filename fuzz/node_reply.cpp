// Node replies as the RPC client reads them: the HTTP status and body, the
// "result" member read as the operation's record straight from the text,
// and else through the value tree; neither may fail other than with its
// error, and a reply read straight from the text reads the same through the
// tree. The input's first byte picks the record, the next two the status
// (most often 200); the rest is the body.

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
  fuzz::visit_record(data[0], [&]<class R>() {
    const auto direct = cdk::rpc::result_in_one_pass<R>(response);
    const auto result = cdk::rpc::result_of_reply(response);
    fuzz::require(result || !direct, "a reply read in one pass is an error to the tree");
    if (!result) {
      return;
    }
    const auto through_tree = cdk::rpc::detail::read_result<R>(*result);
    fuzz::require(!direct || (through_tree && *through_tree == *direct),
                  "a reply read in one pass reads otherwise through the tree");
  });
  return 0;
}
