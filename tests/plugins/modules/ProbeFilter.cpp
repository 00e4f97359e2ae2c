// The probe module: a filter (and an export module from the same entry)
// that answers what the tests ask through its parameter block.
#include <cfenv>

#include "tests/plugins/modules/ModuleInterface.h"

using namespace module;

namespace {

int32_t gCalls = 0;  // starts at 0 each time the code is loaded

// One handle is carried through the handle suite and then the resource suite, so these calls
// depend on their order: it is disposed of after the resource count has been taken.
void UseHost(ProbeBlock& block) {
  const auto* host = block.host;
  auto procedure = Field<HostProcedure>(host, kHostProcedure);
  // The value goes in and the host's answer comes back in the same word, which is read after the
  // call.
  HostParameters parameters{0x01020304, 0};
  procedure(1, &parameters);
  block.challengeAnswer = uint32_t(parameters.value);

  const void* handles = Field<const void*>(host, kHandleSuite);
  block.handleSuiteVersion = SuiteVersion(handles);
  block.handleSuiteCount = SuiteCount(handles);
  Handle handle = SuiteProcedure<NewHandle>(handles, 1)(16);
  auto* bytes = static_cast<uint8_t*>(SuiteProcedure<LockHandle>(handles, 5)(handle, 0));
  // The last of the 16 bytes is marked before the handle grows to 32; reading it again after the
  // resize shows whether the contents were kept.
  bytes[15] = 0xA5;
  SuiteProcedure<UnlockHandle>(handles, 6)(handle);
  block.setSizeResult = SuiteProcedure<SetSize>(handles, 4)(handle, 32);
  block.handleSize = SuiteProcedure<GetSize>(handles, 3)(handle);
  // The address is asked for again because a resize may move the block.
  bytes = static_cast<uint8_t*>(SuiteProcedure<LockHandle>(handles, 5)(handle, 0));
  block.handleByte = bytes[15];
  SuiteProcedure<UnlockHandle>(handles, 6)(handle);

  const void* resources = Field<const void*>(host, kPseudoResourceSuite);
  block.addResult = SuiteProcedure<AddResource>(resources, 4)(0x50726F62, handle);  // 'Prob'
  block.resourceCount = SuiteProcedure<CountResources>(resources, 1)(0x50726F62);
  SuiteProcedure<DisposeHandle>(handles, 2)(handle);

  const void* buffers = Field<const void*>(host, kBufferSuite);
  void* buffer = nullptr;
  block.bufferResult = SuiteProcedure<AllocateBuffer>(buffers, 1)(4096, &buffer);
  // Without a buffer, bufferByte keeps the value it had and bufferResult alone tells the outcome.
  if (buffer != nullptr) {
    auto* memory = static_cast<uint8_t*>(SuiteProcedure<LockBuffer>(buffers, 2)(buffer, 0));
    memory[4095] = 0x5A;
    block.bufferByte = memory[4095];
    SuiteProcedure<FreeBuffer>(buffers, 4)(buffer);
  }
}

void QueryDownward(ProbeBlock& block) {
  std::fesetround(FE_DOWNWARD);
  auto procedure = Field<HostProcedure>(block.host, kHostProcedure);
  uint8_t query[24] = {};
  const uint32_t signature = 0x3852555A, key = 0x74657374;  // "8RUZ", "test"
  std::memcpy(query, &signature, 4);
  std::memcpy(query + 4, &key, 4);
  HostParameters parameters{reinterpret_cast<intptr_t>(query), 0};
  procedure(20, &parameters);
  // The query block starts zeroed, so a host that writes nothing at offset 16 gives 0 here, not
  // the block's initial -1.
  std::memcpy(&block.queryResult, query + 16, 4);
  // The mode must be read before the next line sets rounding to nearest, or the host's effect on
  // it would be lost.
  block.roundingKept = std::fegetround() == FE_DOWNWARD;
  std::fesetround(FE_TONEAREST);
}

}  // namespace

MODULE_ENTRY void ProbeEntry(int16_t selector, void* parameters, intptr_t* data, int16_t* result) {
  auto& block = *static_cast<ProbeBlock*>(parameters);
  block.selector = selector;
  block.callsSinceLoad = ++gCalls;
  switch (block.command) {
    case kAnswer:
      *result = block.answer;
      break;
    case kCount:
      // This count lives in the caller's word, while gCalls lives in the module and starts again
      // with it.
      ++*data;
      break;
    case kUseHost:
      UseHost(block);
      break;
    case kQueryDownward:
      QueryDownward(block);
      break;
    default:
      break;
  }
  // Copied after the switch, so that kCount reports the raised value.
  block.data = *data;
}
