// projects.json as the shared file storage reads it: a list of projects or a decoding error, never a crash.
#include "FuzzCheck.h"
#include "models/Project.h"
#include "runtime/IdentifiedVector.h"
#include "runtime/OutsideJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  const auto text = fuzz::text(data, size);
  auto document = parseOutsideJson(text);
  if (document.is_discarded()) return 0;
  try {
    (void)document.get<IdentifiedVector<Project>>();
  } catch (const nlohmann::json::exception&) {
    // undecodable: the storage keeps the file and starts empty
  }
  return 0;
}
