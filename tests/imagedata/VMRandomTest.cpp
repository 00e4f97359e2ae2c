// A thousand random operations on a small virtual memory: after each one the
// books must agree and every block must still hold what was last put in it.
#include <random>

#include "tests/imagedata/VMTestSupport.h"

namespace {

// Blocks by index, renumbered when the table is compacted.
class RandomOwner : public TestOwner {
 public:
  void SetBlockId(uint16_t index, VMBlockId id) override { ids[index] = id; }
  std::map<uint16_t, VMBlockId> ids;
};

// What a block should hold. For kUniform the value is the byte repeated through the page, for
// kPattern it is the seed given to WritePattern; for kEmpty it means nothing, as the contents are
// unspecified.
struct Content {
  enum Kind { kEmpty, kUniform, kPattern } kind = kEmpty;
  uint8_t value = 0;
};

// Runs the real memory beside a simple model of it. Both maps use the block's index as key,
// because an id can change in compaction while the index stays.
class VMRandomTest : public VMTest {
 protected:
  // 39 buffers estimated: at most 31, at least 16.
  void SetUp() override { StartVM(196608 + 40 * 16448, 16384); }

  VMBlockId Id(uint16_t index) { return random_owner_.ids.at(index); }

  // Reads through Acquire, so checking a block can itself bring it back from scratch and push
  // others out. The comparison stops at the first difference but still reaches Release; a lock
  // left behind would affect later steps.
  bool Verify(uint16_t index) {
    const Content& c = model_[index];
    if (c.kind == Content::kEmpty) return true;
    const VMBlockId id = Id(index);
    if (c.kind == Content::kPattern) return HoldsPattern(id, c.value);
    const uint8_t* p = Acquire(id);
    bool same = true;
    for (int32_t i = 0; i < VMPageSize() && same; ++i) same = p[i] == c.value;
    Release(id);
    return same;
  }

  RandomOwner random_owner_;
  std::map<uint16_t, Content> model_;
};

TEST_F(VMRandomTest, BooksAgreeAfterEachOfAThousandOperations) {
  // A fixed seed and plain remainders, not a library distribution, give the same draws with every
  // standard library, so a failing step can be repeated.
  std::mt19937 random(20261214);
  auto pick = [&](int n) { return int(random() % uint32_t(n)); };
  // Never reused, so an index stands for one block through the whole run, even after that block is
  // disposed of.
  uint16_t nextIndex = 0;

  for (int step = 0; step < 1000; ++step) {
    const int op = pick(100);
    std::vector<uint16_t> live;
    for (const auto& [index, content] : model_) live.push_back(index);
    const bool any = !live.empty();
    const uint16_t target = any ? live[size_t(pick(int(live.size())))] : 0;

    auto caught = CatchAnyFailure([&] {
      // With no live block any draw becomes a creation, so the branches below always have a valid
      // target.
      if (op < 14 || !any) {  // a new block, with a scratch page or not
        ReserveBlockIds(1);
        const VMBlockId id = NewBlockId(&random_owner_, nextIndex);
        random_owner_.ids[nextIndex] = id;
        model_[nextIndex] = {};
        ++nextIndex;
        if (pick(2) == 0) Record(id).EnsureDiskPage(id, 0);
      } else if (op < 20) {
        // The id is looked up before the maps forget it, and the reservation is given back as
        // well, matching the one made for each new block.
        DisposeBlockId(Id(target));
        UnreserveBlockIds(1);
        random_owner_.ids.erase(target);
        model_.erase(target);
      } else if (op < 38) {
        const uint8_t seed = uint8_t(pick(256));
        WritePattern(Id(target), seed);
        model_[target] = {Content::kPattern, seed};
      } else if (op < 44) {  // written with one value: found uniform later
        const uint8_t value = uint8_t(pick(256));
        uint8_t* p = Acquire(Id(target), true);
        std::memset(p, value, size_t(VMPageSize()));
        Release(Id(target));
        model_[target] = {Content::kUniform, value};
      } else if (op < 58) {
        EXPECT_TRUE(Verify(target)) << "step " << step << " block index " << target;
      } else if (op < 63) {
        const uint8_t value = uint8_t(pick(256));
        Record(Id(target)).SetUniform(value);
        model_[target] = {Content::kUniform, value};
      } else if (op < 66) {
        Record(Id(target)).Discard();
        // Discarded contents are unspecified, so the model stops checking this block until it is
        // written again.
        model_[target] = {};
      } else if (op < 70) {
        // Moves the reserve by up to 199,999 bytes either way, against a budget of 854,528, so the
        // pool has to shrink and may run short.
        VMAdjustReserve(pick(2) == 0 ? pick(200000) : -pick(200000));
      } else if (op < 74) {
        Store().ReleaseOneBuffer();
      } else if (op < 80) {
        Pool().IdleStep();
      } else if (op < 84) {
        Store().EnsureFree(1 + pick(8));
      } else if (op < 87) {
        Pool().DropCheapBuffers();
      } else if (op < 91) {
        Pool().EvictLeastRecentlyUsed(1 + pick(6));
      } else if (op < 93) {
        CompactVM(pick(2) == 0);
      } else if (op < 96) {
        Record(Id(target)).ReleaseDiskPage();
      } else if (op < 98) {
        Store().Grow(1 + pick(4));
      } else {
        VMLoadBlock(Id(target));
      }
    });
    // Each branch updates the model after the call that can fail, so a failed write leaves the
    // model at the block's earlier contents.
    if (caught.raised) {
      // Only running short of memory is allowed to fail.
      EXPECT_EQ(caught.error, kMemFullErr) << "step " << step << " op " << op;
    }
    for (const std::string& problem : CheckVMInvariants())
      ADD_FAILURE() << "step " << step << " op " << op << ": " << problem;
    // Stops at the first bad step; later ones would only repeat the damage.
    if (HasFailure()) break;
  }
  for (const auto& [index, content] : model_) EXPECT_TRUE(Verify(index)) << index;
  // Guards the test itself: a run that never paged would prove little.
  EXPECT_GT(ScratchMemoryStats().pagesWritten, 0);
  EXPECT_GT(ScratchMemoryStats().pagesRead, 0);
  ExpectConsistent();
}

}  // namespace
