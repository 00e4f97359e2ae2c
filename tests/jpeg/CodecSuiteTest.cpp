/*
 * Checks that installing the codec routines fills their suite: the descriptor has the expected
 * version and slot count, two slots hold the real functions, and an encoding called through the
 * slots gives the same text as a direct one.
 */
#include <gtest/gtest.h>

#include "jpeg/CodecStreamSuite.h"
#include "tests/jpeg/MemoryCodecStreams.h"

namespace {

TEST(CodecSuite, StrmCellsReachTheCodec) {
  InstallCodecStreamRoutines();
  const SuiteDescriptor* d = FindSuiteDescriptor(kCodecSuiteId);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->version, kCodecSuiteVersion);
  EXPECT_EQ(d->slotCount, kCodecSuiteCount);
  EXPECT_EQ(strm::JPEGDecodeOpen::Current(), &JPEGDecodeOpen);
  EXPECT_EQ(strm::Ascii85EncodeClose::Current(), &Ascii85EncodeClose);

  MemoryTargetStream target;
  CodecByteStream* s = strm::Ascii85EncodeOpen::Call(&target.stream);
  CodecPutByte(0, s);
  CodecPutByte(0, s);
  CodecPutByte(0, s);
  CodecPutByte(0, s);
  EXPECT_EQ(strm::Ascii85EncodeClose::Call(s), 0);
  EXPECT_EQ(std::string(target.bytes.begin(), target.bytes.end()), "z~>");
}

}  // namespace
