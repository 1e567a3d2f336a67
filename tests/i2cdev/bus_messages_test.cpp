// The i2c-dev bridge on the bus: the exact messages each bridge call puts on
// it, splits at the adapter's limits and the EEPROM's pages, acknowledge
// polling, the search, and every failure as the callers see it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "tests/i2cdev/SimAdapter.h"
#include "tests/support/WallFixture.h"
#include "transport/Tavlink.h"

namespace {

using i2cdevtest::AdapterSettings;
using i2cdevtest::Message;
using i2cdevtest::SimAdapter;
using i2cdevtest::TheAdapter;
using i2cdevtest::Transfer;

constexpr int kRead = I2C_M_RD;
// This path is a key in the double's own file map, set with setFile, so a test that sets no file
// runs without a configuration whatever the machine has at that path.
constexpr const char* kConfig = "/etc/tavlink/i2cdev.conf";
// The bridge calls take 8-bit bus addresses with the low bit clear, while the messages carry 7-bit
// ones, half as large: 0x20 becomes 0x10, 18 becomes 9, 0xA0 becomes 0x50 and 0xA2 becomes 0x51.
constexpr int kCabinet0Bus = 0x20, kCabinet0 = 0x10, kAll = 9, kEepromLow = 0x50, kEepromHigh = 0x51;

// The first two bytes are the register or EEPROM offset, high byte first. A message with nothing
// after them only sets the address, as acknowledge polling does.
Message W(int addr, std::vector<int> bytes) { return {addr, 0, std::move(bytes)}; }
// The bytes here are what the read received, so an expected transfer checks the answer as well as
// the request.
Message R(int addr, std::vector<int> bytes) { return {addr, kRead, std::move(bytes)}; }
Transfer Done(std::vector<Message> messages) { return {std::move(messages), 0}; }
// ENXIO is the errno the double records when a slave leaves its address unacknowledged. The
// comparison of transfers includes it, so the same messages ending in another errno do not match.
Transfer Nak(std::vector<Message> messages) { return {std::move(messages), ENXIO}; }

// Renders one transfer as a line for failure messages: a write of 00 00 00 FF to slave 0x10 gives
// "W 0x10 [00 00 00 FF]". Messages joined by a repeated start are separated by a bar, and an errno
// other than 0 is added at the end.
std::string Format(const Transfer& transfer) {
  std::ostringstream out;
  for (std::size_t i = 0; i < transfer.messages.size(); ++i) {
    const Message& m = transfer.messages[i];
    char head[32];
    std::snprintf(head, sizeof head, "%s%s 0x%02X [", i ? " | " : "", m.flags & kRead ? "R" : "W", m.addr);
    out << head;
    // Long messages are cut after 12 bytes and followed by their full length, so a 258-byte page
    // write ends in "... x258" and a length off by one is still visible.
    for (std::size_t b = 0; b < m.bytes.size() && b < 12; ++b) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "%s%02X", b ? " " : "", m.bytes[b]);
      out << byte;
    }
    out << (m.bytes.size() > 12 ? " ... x" + std::to_string(m.bytes.size()) : "") << "]";
  }
  if (transfer.error != 0) out << " -> errno " << transfer.error;
  return out.str();
}

::testing::AssertionResult SameTransfers(const std::vector<Transfer>& expected, const std::vector<Transfer>& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  // Ends at the first index where the lists disagree. When one list is the beginning of the other,
  // that is the length of the shorter one, so a missing or extra transfer at the end is located
  // too.
  std::size_t first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
  std::ostringstream out;
  out << "transfers differ at " << first << "\n--- expected\n";
  for (const auto& t : expected) out << Format(t) << "\n";
  out << "--- actual\n";
  for (const auto& t : actual) out << Format(t) << "\n";
  return ::testing::AssertionFailure() << out.str();
}

// The bytes as the caller hands them to the bridge.
std::vector<int> Ramp(int count, int from) {
  // The count must not be negative, since the cast would turn it into a huge size. Neighbouring
  // values differ by one, so a word that is lost, repeated or out of place shows up in the
  // comparison.
  std::vector<int> values(static_cast<std::size_t>(count));
  std::iota(values.begin(), values.end(), from);
  return values;
}

// Gives the order on the wire, high byte first, and drops what lies above 16 bits: 0x4101 becomes
// 41 01, and 0x12345 would become 23 45.
std::vector<int> BytesOfWords(const std::vector<int>& words) {
  std::vector<int> bytes;
  for (int word : words) {
    bytes.push_back((word >> 8) & 0xFF);
    bytes.push_back(word & 0xFF);
  }
  return bytes;
}

// The head is taken by value and extended, so the caller's vector, such as an address used again
// for the poll, stays as it was.
std::vector<int> Cat(std::vector<int> head, const std::vector<int>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// There is no bounds check: from plus count must not pass the end of the values, so the parts of a
// test row may not add up to more than its data.
std::vector<int> Slice(const std::vector<int>& values, int from, int count) {
  return {values.begin() + from, values.begin() + from + count};
}

class I2cDevTest : public walltest::WallTest {
 protected:
  // The double is made fresh before the base fixture runs, and its log is emptied afterwards, so a
  // test sees just the transfers of its own calls.
  void SetUp() override {
    TheAdapter().reset();
    WallTest::SetUp();
    TheAdapter().clearLog();
  }
  SimAdapter& adapter() { return TheAdapter(); }
  // This is the live log, not a copy: it grows with each transfer and becomes empty on clearLog.
  const std::vector<Transfer>& bus() { return TheAdapter().log(); }

  // The bridge opened again on an adapter with these settings and this config.
  void Reconnect(const AdapterSettings& settings, const std::string& config = {}) {
    // The reset clears files and variables, so the config has to be set after it, and a test that
    // wants the log variable must set it after Reconnect. Registers and EEPROM bytes a test relies
    // on are likewise set afterwards, since the wall is reset here too.
    adapter().reset(settings);
    // An empty config leaves the file absent instead of creating an empty one.
    if (!config.empty()) adapter().setFile(kConfig, config);
    ResetWall(wall().settings());
    adapter().clearLog();
  }
};

// --- what each call puts on the bus ----------------------------------------

struct EncodingCase {
  const char* name;
  std::function<int()> call;
  std::vector<Transfer> expected;
  // Runs after the call and the comparison of messages. Rows that read look at g_reply here, as
  // the call left it there.
  std::function<void(sim::Wall&)> check;  // what the wall now holds
};

// These buffers have static storage because the lambdas of the rows capture nothing: the call
// fills g_reply and the check, a separate lambda, reads it.
unsigned char g_data[2];
unsigned char g_reply[16];

// The value is passed as two bytes so that a row shows their order: 0x01 and 0x02 for register
// 388, which is 0x0184, go out as 01 84 01 02 and the register then holds 0x0102.
int WriteWord(int bus, int reg, int high, int low) {
  g_data[0] = static_cast<unsigned char>(high);
  g_data[1] = static_cast<unsigned char>(low);
  return SetFPGA(bus, reg, g_data, 2);
}

class Encoding : public I2cDevTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(Encoding, PutsTheseMessagesOnTheBus) {
  const EncodingCase& c = GetParam();
  // The registers and EEPROM bytes that the read rows ask for get their values before the call.
  // They sit at both ends of the address range, where a swapped or truncated address byte would
  // show.
  wall().cabinet(0).setReg(0x0000, 0x00FF);
  wall().cabinet(0).setReg(0xFFFF, 0xFF00);
  // The wall keeps both EEPROM halves in one array, so offset 0xFFFE at bus address 0xA2 is index
  // 0x10000 + 0xFFFE = 0x1FFFE.
  wall().eeprom()[0x1FFFE] = 0x12;
  wall().eeprom()[0x1FFFF] = 0x34;
  // The buffer is shared by the rows, so bytes of an earlier read must go first; the check that a
  // register read fills two bytes and no more depends on it.
  std::fill(std::begin(g_reply), std::end(g_reply), 0);
  EXPECT_EQ(c.call(), 1);
  EXPECT_TRUE(SameTransfers(c.expected, bus()));
  c.check(wall());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Encoding,
    ::testing::Values(
        EncodingCase{"WriteRegister0000Value00FF", [] { return WriteWord(kCabinet0Bus, 0x0000, 0x00, 0xFF); },
                     {Done({W(kCabinet0, {0x00, 0x00, 0x00, 0xFF})})},
                     [](sim::Wall& w) { EXPECT_EQ(w.cabinet(0).reg(0x0000), 0x00FF); }},
        EncodingCase{"WriteRegisterFFFFValueFF00", [] { return WriteWord(kCabinet0Bus, 0xFFFF, 0xFF, 0x00); },
                     {Done({W(kCabinet0, {0xFF, 0xFF, 0xFF, 0x00})})},
                     [](sim::Wall& w) { EXPECT_EQ(w.cabinet(0).reg(0xFFFF), 0xFF00); }},
        EncodingCase{"WriteToAllCabinetsAtSlave9", [] { return WriteWord(18, 388, 0x01, 0x02); },
                     {Done({W(kAll, {0x01, 0x84, 0x01, 0x02})})},
                     [](sim::Wall& w) { EXPECT_EQ(w.cabinet(95).reg(388), 0x0102); }},
        EncodingCase{"ReadRegister0000Value00FF", [] { return GetFPGA(kCabinet0Bus, 0x0000, g_reply); },
                     {Done({W(kCabinet0, {0x00, 0x00}), R(kCabinet0, {0x00, 0xFF})})},
                     [](sim::Wall&) {
                       EXPECT_EQ(g_reply[0], 0x00);
                       EXPECT_EQ(g_reply[1], 0xFF);
                       EXPECT_EQ(g_reply[2], 0) << "only the value's two bytes are filled";
                     }},
        EncodingCase{"ReadRegisterFFFFValueFF00", [] { return GetFPGA(kCabinet0Bus, 0xFFFF, g_reply); },
                     {Done({W(kCabinet0, {0xFF, 0xFF}), R(kCabinet0, {0xFF, 0x00})})},
                     [](sim::Wall&) {
                       EXPECT_EQ(g_reply[0], 0xFF);
                       EXPECT_EQ(g_reply[1], 0x00);
                     }},
        EncodingCase{"BlockWriteToARegisterHighBytesFirst",
                     [] {
                       // The third word does not fit 16 bits: its low half goes out as 23 45. The
                       // whole block is aimed at the one register 152 (0x98), which therefore ends
                       // up holding the last word, 0x2345.
                       int words[] = {0x00FF, 0xFF00, 0x12345};
                       return SetFPGAW(18, 152, words, 3);
                     },
                     {Done({W(kAll, {0x00, 0x98, 0x00, 0xFF, 0xFF, 0x00, 0x23, 0x45})})},
                     [](sim::Wall& w) { EXPECT_EQ(w.cabinet(0).reg(152), 0x2345); }},
        EncodingCase{"EepromWriteLowerHalfWaitsForTheWriteCycle",
                     [] {
                       // The page write is followed by writes of the bare offset until the EEPROM
                       // acknowledges. With the default of two busy polls, two of them end in
                       // ENXIO and the third succeeds, which ends the wait.
                       int words[] = {0x00FF, 0xFF00};
                       return SetFPGAW(0xA0, 0x0100, words, 2);
                     },
                     {Done({W(kEepromLow, {0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00})}), Nak({W(kEepromLow, {0x01, 0x00})}),
                      Nak({W(kEepromLow, {0x01, 0x00})}), Done({W(kEepromLow, {0x01, 0x00})})},
                     [](sim::Wall& w) {
                       EXPECT_EQ(w.eeprom()[0x100], 0x00);
                       EXPECT_EQ(w.eeprom()[0x101], 0xFF);
                       EXPECT_EQ(w.eeprom()[0x102], 0xFF);
                       EXPECT_EQ(w.eeprom()[0x103], 0x00);
                     }},
        EncodingCase{"EepromReadUpperHalfWithRepeatedStart", [] { return GetFPGAW(0xA2, 0xFFFE, g_reply, 2); },
                     {Done({W(kEepromHigh, {0xFF, 0xFE}), R(kEepromHigh, {0x12, 0x34})})},
                     [](sim::Wall&) {
                       // These are the bytes that the test body put at 0x1FFFE and 0x1FFFF, the
                       // last two of the upper half.
                       EXPECT_EQ(g_reply[0], 0x12);
                       EXPECT_EQ(g_reply[1], 0x34);
                     }},
        EncodingCase{"EmptyBlockSendsNothing", [] { return SetFPGAW(18, 152, nullptr, 0); }, {},
                     [](sim::Wall&) {}}),
    walltest::RowName);

// --- splits at the adapter's limits ------------------------------------------

struct SplitCase {
  const char* name;
  int limit;  // the adapter's, for the kind of message
  // The kinds differ in how a split goes on: parts of a register stream all name the same
  // register, while EEPROM parts move the offset forward by the data already carried.
  enum Kind { RegisterStream, EepromWrite, EepromRead } kind;
  // Must be even, because the test builds the data from bytes / 2 words.
  int bytes;
  std::vector<int> parts;  // data bytes of each message (after the two address bytes)
};

class Split : public I2cDevTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Split, KeepsEveryMessageWithinTheLimitAndLandsEveryByteInPlace) {
  const SplitCase& c = GetParam();
  // The double refuses any message beyond the limit it is given.
  AdapterSettings settings;
  // With no busy polls, a page write is followed by exactly one poll, which is acknowledged, as
  // the expected list below assumes.
  settings.eepromBusyPolls = 0;
  const bool reads = c.kind == SplitCase::EepromRead;
  (reads ? settings.maxRead : settings.maxWrite) = c.limit;
  // The bridge is told the same limit that the double enforces, so it has to split beforehand. A
  // message one byte too long would be refused and appear in the log as a failed transfer.
  Reconnect(settings, std::string(reads ? "max-read = " : "max-write = ") + std::to_string(c.limit) + "\n");
  const std::vector<int> words = Ramp(c.bytes / 2, 0x4100);
  const std::vector<int> bytes = BytesOfWords(words);
  // Set after Reconnect, which resets the wall. The read rows get their answers from these bytes.
  for (std::size_t i = 0; i < bytes.size(); ++i) wall().eeprom()[0x200 + i] = static_cast<std::uint8_t>(bytes[i]);

  std::vector<unsigned char> reply(static_cast<std::size_t>(c.bytes), 0);
  int result = 0;
  if (c.kind == SplitCase::RegisterStream) result = SetFPGAW(18, 152, const_cast<int*>(words.data()), c.bytes / 2);
  if (c.kind == SplitCase::EepromWrite) result = SetFPGAW(0xA0, 0x200, const_cast<int*>(words.data()), c.bytes / 2);
  // The read counts bytes whereas the block writes count words: 512 bytes are 512 here, but 256
  // words in a write.
  if (c.kind == SplitCase::EepromRead) result = GetFPGAW(0xA0, 0x200, reply.data(), c.bytes);
  ASSERT_EQ(result, 1);

  std::vector<Transfer> expected;
  int done = 0;
  for (int part : c.parts) {
    // For the page one byte over the limit, the first part carries 254 bytes at 0x200 and the
    // second starts at 0x200 + 254 = 0x2FE. A stream part would name 152 again.
    const int at = (c.kind == SplitCase::RegisterStream ? 152 : 0x200 + done);
    const std::vector<int> address = {at >> 8, at & 0xFF};
    const int slave = c.kind == SplitCase::RegisterStream ? kAll : kEepromLow;
    if (c.kind == SplitCase::EepromRead) {
      // Each part of a read sends its own offset and then reads with a repeated start. A read
      // starts no write cycle, so no poll follows.
      expected.push_back(Done({W(slave, address), R(slave, Slice(bytes, done, part))}));
    } else {
      expected.push_back(Done({W(slave, Cat(address, Slice(bytes, done, part)))}));
      // The poll repeats the offset of the part just written, and it comes before the next part,
      // which the EEPROM could not take during its write cycle.
      if (c.kind == SplitCase::EepromWrite) expected.push_back(Done({W(slave, address)}));
    }
    done += part;
  }
  EXPECT_TRUE(SameTransfers(expected, bus()));
  if (c.kind == SplitCase::EepromRead) {
    EXPECT_EQ(std::vector<int>(reply.begin(), reply.end()), bytes);
  } else if (c.kind == SplitCase::EepromWrite) {
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), wall().eeprom().begin() + 0x200));
  } else {
    // The words land one after another in the same register, so the last one remains, however the
    // stream was split.
    EXPECT_EQ(wall().cabinet(0).reg(152), words.back());
  }
}

INSTANTIATE_TEST_SUITE_P(
    AdapterLimits, Split,
    ::testing::Values(
        // A 32-word stream is a 66-byte message; each part restarts at the register.
        SplitCase{"StreamOneOverTheWriteLimit", 65, SplitCase::RegisterStream, 64, {62, 2}},
        SplitCase{"StreamAtTheWriteLimit", 66, SplitCase::RegisterStream, 64, {64}},
        SplitCase{"StreamOneUnderTheWriteLimit", 67, SplitCase::RegisterStream, 64, {64}},
        // A 256-byte page write is a 258-byte message.
        SplitCase{"PageOneOverTheWriteLimit", 257, SplitCase::EepromWrite, 256, {254, 2}},
        SplitCase{"PageAtTheWriteLimit", 258, SplitCase::EepromWrite, 256, {256}},
        SplitCase{"PageOneUnderTheWriteLimit", 259, SplitCase::EepromWrite, 256, {256}},
        SplitCase{"ReadOneOverTheReadLimit", 511, SplitCase::EepromRead, 512, {511, 1}},
        SplitCase{"ReadAtTheReadLimit", 512, SplitCase::EepromRead, 512, {512}},
        SplitCase{"ReadOneUnderTheReadLimit", 513, SplitCase::EepromRead, 512, {512}},
        SplitCase{"KernelMessageLimit", 8192, SplitCase::EepromRead, 4096, {4096}}),
    walltest::RowName);

TEST_F(I2cDevTest, KnownAdapterLimitsApplyWithoutConfig) {
  // The CP2112 takes 61-byte writes: 29 whole words after the register.
  Reconnect({.name = "CP2112 SMBus Bridge on hidraw0", .maxWrite = 61, .maxRead = 512});
  // The words are 1 to 30, so the thirtieth, left over for the second message, is recognised by
  // its value 30.
  const std::vector<int> words = Ramp(30, 1);
  ASSERT_EQ(SetFPGAW(18, 152, const_cast<int*>(words.data()), 30), 1);
  ASSERT_EQ(bus().size(), 2u);
  // Two register bytes and 29 words make 60. The 61st byte stays unused, because a word is not
  // divided between two messages.
  EXPECT_EQ(bus()[0].messages[0].bytes.size(), 60u);
  EXPECT_EQ(bus()[1].messages[0].bytes, (std::vector<int>{0x00, 0x98, 0x00, 30}));
}

// --- an adapter that takes less than its limits say -----------------------------

struct RefusalCase {
  const char* name;
  int refusal;  // the driver's errno for a message too long
  int limit;    // what the adapter really takes
  SplitCase::Kind kind;
  int bytes;
  // For writes these lengths include the two address bytes, for reads they count the data alone.
  // The parts below count data in both cases, so a 32-byte page write appears there as 30.
  std::vector<int> refused;  // lengths of the messages refused, in order
  std::vector<int> parts;    // data bytes of each message that carried
  // Compared with the end of the output; the text before it holds the device name, which depends
  // on the bridge index.
  std::string told;          // what standard error says, once
};

class Refusal : public I2cDevTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void SetUp() override {
    // The base set-up comes first because it resets the adapter to default settings; the row's
    // limit and errno must be applied after it to last.
    I2cDevTest::SetUp();
    AdapterSettings settings;
    settings.eepromBusyPolls = 0;
    settings.refusal = GetParam().refusal;
    (GetParam().kind == SplitCase::EepromRead ? settings.maxRead : settings.maxWrite) = GetParam().limit;
    Reconnect(settings);  // no limits configured
  }

  // The call of the row with the bytes of `words`; EEPROM reads from 0x200.
  int call(const std::vector<int>& words, std::vector<unsigned char>& reply) {
    const int count = static_cast<int>(words.size());
    switch (GetParam().kind) {
      case SplitCase::RegisterStream:
        return SetFPGAW(18, 152, const_cast<int*>(words.data()), count);
      case SplitCase::EepromWrite:
        return SetFPGAW(0xA0, 0x200, const_cast<int*>(words.data()), count);
      case SplitCase::EepromRead:
        return GetFPGAW(0xA0, 0x200, reply.data(), 2 * count);
    }
    // Not reached for the three kinds. 0 is the bridge's failure value, so a kind without a case
    // would fail the assertion on the result.
    return 0;
  }

  // The transfers of one call: with `refusals` first, then the parts.
  std::vector<Transfer> expected(const std::vector<int>& bytes, bool refusals) {
    const RefusalCase& c = GetParam();
    const bool stream = c.kind == SplitCase::RegisterStream;
    const int slave = stream ? kAll : kEepromLow;
    const auto address = [&](int done) {
      const int at = stream ? 152 : 0x200 + done;
      return std::vector<int>{at >> 8, at & 0xFF};
    };
    // The length has the meaning it has in the refused list: the whole message for a write, so 2
    // is taken off to get the data, but the data alone for a read.
    const auto message = [&](int done, int length) {
      if (c.kind == SplitCase::EepromRead) return std::vector<Message>{W(slave, address(done)), R(slave, Slice(bytes, done, length))};
      return std::vector<Message>{W(slave, Cat(address(done), Slice(bytes, done, length - 2)))};
    };
    std::vector<Transfer> transfers;
    if (refusals) {
      // Refused messages all start at the first byte, since nothing has been carried yet: for the
      // page, 258, 128 and 64 bytes are each tried from offset 0x200.
      for (int length : c.refused) {
        auto refused = message(0, length);
        // A refused read received nothing, so the log holds zeros at the requested length instead
        // of the EEPROM's bytes.
        if (c.kind == SplitCase::EepromRead) refused[1].bytes.assign(static_cast<std::size_t>(length), 0);
        transfers.push_back({refused, c.refusal});
      }
    }
    int done = 0;
    for (int part : c.parts) {
      // Adding 2 turns the data bytes of a write back into the message length that the helper
      // expects.
      transfers.push_back(Done(message(done, c.kind == SplitCase::EepromRead ? part : part + 2)));
      if (c.kind == SplitCase::EepromWrite) transfers.push_back(Done({W(slave, address(done))}));
      done += part;
    }
    return transfers;
  }
};

// The refused transfer is sent again in smaller parts and lands whole; the
// next call, and one after the bridge is opened again, start from the limit
// found; standard error says once what to configure.
TEST_P(Refusal, SplitsSmallerUntilTheAdapterTakesItAndKeepsThatLimit) {
  const RefusalCase& c = GetParam();
  const std::vector<int> words = Ramp(c.bytes / 2, 0x4100);
  const std::vector<int> bytes = BytesOfWords(words);
  for (std::size_t i = 0; i < bytes.size(); ++i) wall().eeprom()[0x200 + i] = static_cast<std::uint8_t>(bytes[i]);
  std::vector<unsigned char> reply(static_cast<std::size_t>(c.bytes), 0);

  ::testing::internal::CaptureStderr();
  // The limit is halved from the refused length: 66 gives 33, which holds the register and 15
  // words in 32 bytes, so 64 data bytes go as 30, 30 and 4. For the page, 258 gives 129, of which
  // 128 are used, then 64, then 32.
  ASSERT_EQ(call(words, reply), 1);
  EXPECT_TRUE(SameTransfers(expected(bytes, true), bus()));
  if (c.kind == SplitCase::EepromRead) EXPECT_EQ(std::vector<int>(reply.begin(), reply.end()), bytes);
  if (c.kind == SplitCase::EepromWrite) EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), wall().eeprom().begin() + 0x200));
  if (c.kind == SplitCase::RegisterStream) EXPECT_EQ(wall().cabinet(0).reg(152), words.back());

  // From here the log must show no refusal at all, as the limit found by the first call is already
  // in use.
  adapter().clearLog();
  ASSERT_EQ(call(words, reply), 1);
  // The inner call searches and returns the adapter's number; the outer one opens that number and
  // returns 1.
  ASSERT_EQ(EnumerateSMSCUSB2IIC(EnumerateSMSCUSB2IIC(10)), 1);
  ASSERT_EQ(call(words, reply), 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::vector<Transfer> twice = expected(bytes, false);
  // A copy is needed because inserting a vector's own range into itself is not allowed: growing it
  // may invalidate the iterators being read.
  const std::vector<Transfer> again = twice;
  twice.insert(twice.end(), again.begin(), again.end());
  EXPECT_TRUE(SameTransfers(twice, bus()));
  EXPECT_TRUE(said.starts_with("tavlink i2c-dev: /dev/i2c-") && said.ends_with(c.told)) << said;
  // The capture covers three calls and a reopening, so a single line break proves that the advice
  // is given once.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(
    AdapterLimits, Refusal,
    ::testing::Values(
        // 32 words to one register: a 66-byte message, then parts of 15 words.
        RefusalCase{"StreamRefusedWithEopnotsupp", EOPNOTSUPP, 34, SplitCase::RegisterStream, 64, {66}, {30, 30, 4},
                    " refuses longer write messages than its limits say; it now gets at most 33 bytes a message: set "
                    "max-write = 33 in /etc/tavlink/i2cdev.conf (or the file TAVLINK_I2C_CONFIG names)\n"},
        // A 256-byte page: 258, 128 and 64 bytes refused, 32 carried.
        RefusalCase{"PageRefusedWithEmsgsize", EMSGSIZE, 34, SplitCase::EepromWrite, 256, {258, 128, 64},
                    {30, 30, 30, 30, 30, 30, 30, 30, 16},
                    " refuses longer write messages than its limits say; it now gets at most 32 bytes a message: set "
                    "max-write = 32 in /etc/tavlink/i2cdev.conf (or the file TAVLINK_I2C_CONFIG names)\n"},
        RefusalCase{"ReadRefusedWithEmsgsize", EMSGSIZE, 100, SplitCase::EepromRead, 256, {256, 128}, {64, 64, 64, 64},
                    " refuses longer read messages than its limits say; it now gets at most 64 bytes a message: set "
                    "max-read = 64 in /etc/tavlink/i2cdev.conf (or the file TAVLINK_I2C_CONFIG names)\n"}),
    walltest::RowName);

// A refusal is a failure when the limit is the configured one, or when even
// the smallest message that carries a transfer is refused: nothing lands,
// nothing is reported as done, and no limit is proposed.
TEST_F(I2cDevTest, RefusalAtTheConfiguredOrSmallestLimitFailsTheCall) {
  Reconnect({.maxWrite = 34}, "max-write = 8192\n");
  const std::vector<int> words = Ramp(32, 0x4100);
  ::testing::internal::CaptureStderr();
  // The 66-byte message fits the configured 8192 but not the 34 bytes the adapter takes. It is
  // sent once and not retried in smaller parts, so the log holds one transfer.
  EXPECT_EQ(SetFPGAW(18, 152, const_cast<int*>(words.data()), 32), 0);
  EXPECT_EQ(bus().size(), 1u);
  EXPECT_EQ(wall().cabinet(0).reg(152), 0);

  // A word write needs 4 bytes, two for the register and two for the value, so an adapter that
  // takes 3 leaves nothing smaller to try.
  Reconnect({.maxWrite = 3});
  // Read after Reconnect, because the wall is reset there and an earlier value would not be the
  // one to compare with.
  const int before = wall().cabinet(0).reg(19);
  EXPECT_EQ(WriteWord(kCabinet0Bus, 19, 0x12, 0x34), 0);
  EXPECT_EQ(wall().cabinet(0).reg(19), before);
  ASSERT_EQ(bus().size(), 1u) << "a word write is the smallest message";
  EXPECT_EQ(bus()[0].error, EOPNOTSUPP);
  // Covers both halves of the test. The log variable is not set, so advice about a limit is the
  // output this guards against.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(I2cDevTest, GammaUploadOfFourThousandWordsSplitsAtTheKernelLimit) {
  // 4096 words are 8192 bytes of data, and the two register bytes make 8194, two over the limit.
  // So 4095 words go first and the last one, 4095 or 0x0FFF, goes alone.
  const std::vector<int> words = Ramp(4096, 0);
  ASSERT_EQ(SetFPGAW(18, 152, const_cast<int*>(words.data()), 4096), 1);
  ASSERT_EQ(bus().size(), 2u);
  EXPECT_EQ(bus()[0].messages[0].bytes.size(), 8192u);  // register + 4095 words
  EXPECT_EQ(bus()[1].messages[0].bytes, (std::vector<int>{0x00, 0x98, 0x0F, 0xFF}));
}

// --- EEPROM pages ------------------------------------------------------------

struct PageCase {
  const char* name;
  std::string config;
  int bus, offset, bytes;
  // Offsets are as sent on the wire, within one 64 KiB half, unlike firstByte below, which counts
  // through both halves.
  std::vector<std::pair<int, int>> writes;  // offset and data bytes of each page write
  int firstByte;  // where the first byte lands in the 128 KiB
};

class Pages : public I2cDevTest, public ::testing::WithParamInterface<PageCase> {};

// Pages are counted from offset 0, not from the start of the write, and a page may end inside a
// word: 4 bytes from 0x3F with 64-byte pages go as 1 byte and then 3.
TEST_P(Pages, NoWriteCrossesAPageBoundary) {
  const PageCase& c = GetParam();
  Reconnect({.eepromBusyPolls = 0}, c.config);
  const std::vector<int> words = Ramp(c.bytes / 2, 0x0A00);
  ASSERT_EQ(SetFPGAW(c.bus, c.offset, const_cast<int*>(words.data()), c.bytes / 2), 1);
  std::vector<std::pair<int, int>> writes;
  for (const Transfer& t : bus()) {
    const auto& m = t.messages[0];
    // Polls carry just the two offset bytes and are skipped. The offset is put together from the
    // first two bytes, so 01 80 gives 0x0180, and the rest is data.
    if (m.bytes.size() > 2) writes.emplace_back(m.bytes[0] << 8 | m.bytes[1], static_cast<int>(m.bytes.size()) - 2);
  }
  EXPECT_EQ(writes, c.writes);
  // Rolling over within the device, as the device's address counter does.
  const std::vector<int> bytes = BytesOfWords(words);
  // The half is kept apart and the sum wraps at 16 bits: 16 bytes after 0x1FFF0 the index is
  // 0x10000, the start of the same half, and not 0x20000.
  const int half = c.firstByte & 0x10000;
  for (int i = 0; i < c.bytes; ++i) {
    const auto at = static_cast<std::size_t>(half + ((c.firstByte + i) & 0xFFFF));
    ASSERT_EQ(wall().eeprom()[at], bytes[static_cast<std::size_t>(i)]) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, Pages,
    ::testing::Values(PageCase{"AlignedPage", "", 0xA0, 0x0100, 256, {{0x0100, 256}}, 0x0100},
                      PageCase{"AcrossAPage", "", 0xA0, 0x0180, 256, {{0x0180, 128}, {0x0200, 128}}, 0x0180},
                      PageCase{"SmallerPages", "eeprom-page = 64", 0xA2, 0x0000, 256,
                               {{0x0000, 64}, {0x0040, 64}, {0x0080, 64}, {0x00C0, 64}}, 0x10000},
                      PageCase{"OddPageStart", "eeprom-page = 64", 0xA0, 0x003F, 4, {{0x003F, 1}, {0x0040, 3}}, 0x3F},
                      PageCase{"EndOfTheDevice", "", 0xA2, 0xFFF0, 32, {{0xFFF0, 16}, {0x0000, 16}}, 0x1FFF0}),
    walltest::RowName);

TEST_F(I2cDevTest, WriteCycleThatNeverEndsFailsAfterItsTimeLimitAndStopsTheWrite) {
  const std::vector<int> words = Ramp(256, 0x0100);  // two pages
  // So many busy polls outlast the bridge's patience, so the wait must end by time and not by an
  // acknowledge.
  Reconnect({.eepromBusyPolls = 1000000});
  adapter().setVariable("TAVLINK_I2C_LOG", "1");
  adapter().setVariable("TAVLINK_I2C_LOG", "1");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(SetFPGAW(0xA0, 0, const_cast<int*>(words.data()), 256), 0);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The double's clock advances by what the bridge sleeps, so the 25 ms limit is checked without
  // waiting for it. The range allows for one millisecond either way.
  EXPECT_GE(adapter().slept(), std::chrono::milliseconds(24));
  EXPECT_LE(adapter().slept(), std::chrono::milliseconds(26));
  // The second page is never sent.
  for (const Transfer& t : bus()) EXPECT_LE(t.messages[0].bytes.size(), 258u);
  // Messages longer than two bytes carry data, the others are polls. Exactly one means that the
  // first page was sent once and neither repeated nor followed by the second.
  EXPECT_EQ(std::count_if(bus().begin(), bus().end(), [](const Transfer& t) { return t.messages[0].bytes.size() > 2; }), 1);
  EXPECT_EQ(log, "tavlink i2c-dev: SetFPGAW bus 0xA0 offset 0x0000: write cycle not over within 25 ms: No such device or address\n");
  EXPECT_EQ(wall().eeprom()[256], 0xFF) << "second page untouched";
}

// --- the search --------------------------------------------------------------

struct SearchCase {
  const char* name;
  sim::WallSettings wall;
  AdapterSettings adapter;
  // An empty value unsets a variable. Rows use this to take away the device that the double names
  // by default, so that the config file or nothing at all decides.
  std::vector<std::pair<std::string, std::string>> variables;
  std::string config;
  // The adapter's number, with 10 answered as 0 because 10 is the argument that asks for a search,
  // or 255 when no usable adapter is found.
  int expected;
  std::string log;  // with TAVLINK_I2C_LOG set
};

class Search : public I2cDevTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, AnswersTheChosenAdapterOr255) {
  const SearchCase& c = GetParam();
  ResetWall(c.wall);
  // The reset clears variables and files, so the log switch, the row's variables and its config
  // follow it.
  adapter().reset(c.adapter);
  adapter().setVariable("TAVLINK_I2C_LOG", "1");
  for (const auto& [name, value] : c.variables) adapter().setVariable(name, value);
  if (!c.config.empty()) adapter().setFile(kConfig, c.config);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(EnumerateSMSCUSB2IIC(10), c.expected);
  // The whole output is compared, so a successful search has to stay silent even with the log
  // switched on.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.log);
  // The number found by the search must also open the adapter. For adapter 10 this means that 0
  // opens it.
  if (c.expected != 255) {
    EXPECT_EQ(EnumerateSMSCUSB2IIC(c.expected), 1);
  }
}

AdapterSettings SmbusOnly() {
  AdapterSettings settings;
  // Without I2C_FUNC_I2C the adapter cannot take the combined messages of I2C_RDWR, so the search
  // must turn it down although it opens.
  settings.functions = I2C_FUNC_SMBUS_EMUL;
  return settings;
}

// The node opens under its usual name but has a major number other than the 89 of i2c-dev, so the
// search has to look at the device number and not just at the path.
AdapterSettings TerminalNode() {
  AdapterSettings settings;
  settings.major = 4;  // a tty
  return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, Search,
    ::testing::Values(
        SearchCase{"ChosenAdapterAnswersWithItsNumber", {.bridgeIndex = 3}, {}, {}, {}, 3, ""},
        SearchCase{"ConfigFileChoosesTheAdapter", {.bridgeIndex = 4}, {}, {{"TAVLINK_I2C_DEVICE", ""}},
                   "# the wall\ndevice = /dev/i2c-4\n", 4, ""},
        SearchCase{"AdapterTenAnswersAsDeviceZero", {.bridgeIndex = 10}, {}, {}, {}, 0, ""},
        SearchCase{"NoAdapterChosen", {}, {}, {{"TAVLINK_I2C_DEVICE", ""}}, {}, 255,
                   "tavlink i2c-dev: EnumerateSMSCUSB2IIC search: no adapter chosen: set TAVLINK_I2C_DEVICE or the "
                   "device line of /etc/tavlink/i2cdev.conf\n"},
        SearchCase{"AdapterNotThere", {.bridgeAttached = false}, {}, {{"TAVLINK_I2C_DEVICE", "/dev/i2c-0"}}, {}, 255,
                   "tavlink i2c-dev: EnumerateSMSCUSB2IIC search: cannot open /dev/i2c-0: No such file or directory\n"},
        SearchCase{"SmbusOnlyAdapter", {}, SmbusOnly(), {}, {}, 255,
                   "tavlink i2c-dev: EnumerateSMSCUSB2IIC search: /dev/i2c-0: offers no plain I2C transfers (SMBus "
                   "only)\n"},
        SearchCase{"NotAnI2cDevNode", {}, TerminalNode(), {}, {}, 255,
                   "tavlink i2c-dev: EnumerateSMSCUSB2IIC search: /dev/i2c-0: not an i2c-dev node\n"},
        SearchCase{"BrokenConfig", {}, {}, {}, "max-write = 3\n", 255,
                   "tavlink i2c-dev: /etc/tavlink/i2cdev.conf line 1: max-write must be a number from 4 to 8192\n"},
        SearchCase{"UnknownSetting", {}, {}, {}, "speed = 400000\n", 255,
                   "tavlink i2c-dev: /etc/tavlink/i2cdev.conf line 1: unknown setting 'speed'\n"}),
    walltest::RowName);

TEST_F(I2cDevTest, OpenAndCloseOfAnotherIndexKeepTheOpenAdapter) {
  // The open adapter has number 0. Opening or closing 5 returns 0 and must leave it usable, which
  // the register read below shows.
  EXPECT_EQ(EnumerateSMSCUSB2IIC(5), 0);
  EXPECT_EQ(CloseDevices(5), 0);
  unsigned char reply[16] = {};
  EXPECT_EQ(GetFPGA(kCabinet0Bus, 19, reply), 1);
  EXPECT_EQ(reply[1], 1);
  EXPECT_EQ(CloseDevices(0), 1);
  EXPECT_EQ(GetFPGA(kCabinet0Bus, 19, reply), 0);
  // The one transfer is the read before the close; the read after it fails without reaching the
  // adapter.
  EXPECT_EQ(bus().size(), 1u);
}

// --- failures ----------------------------------------------------------------

struct FailureCase {
  const char* name;
  int error;
  std::string text;
};

class Failures : public I2cDevTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, AreNeverReportedAsDoneAndLeaveReadsZero) {
  const FailureCase& c = GetParam();
  // The register and the EEPROM byte are not zero, so a reply that leaked through a failed read,
  // or a write that landed after all, would be seen below.
  wall().cabinet(0).setReg(19, 0x1234);
  wall().eeprom()[0] = 0x77;
  adapter().setVariable("TAVLINK_I2C_LOG", "1");
  unsigned char word[16] = {};
  unsigned char block[64] = {};
  int one[] = {0x5555};
  unsigned char two[] = {0x12, 0x34};
  ::testing::internal::CaptureStderr();
  // One fault is used up by one transfer, so it is set again before each of the four calls.
  adapter().failNext(c.error);
  EXPECT_EQ(GetFPGA(kCabinet0Bus, 19, word), 0);
  adapter().failNext(c.error);
  EXPECT_EQ(GetFPGAW(0xA0, 0, block, 64), 0);
  adapter().failNext(c.error);
  EXPECT_EQ(SetFPGA(kCabinet0Bus, 19, two, 2), 0);
  adapter().failNext(c.error);
  // The fault hits the page write itself, so no polling follows and the failure is logged once.
  EXPECT_EQ(SetFPGAW(0xA0, 0, one, 1), 0);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::all_of(std::begin(word), std::end(word), [](unsigned char b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(std::begin(block), std::end(block), [](unsigned char b) { return b == 0; }));
  EXPECT_EQ(wall().cabinet(0).reg(19), 0x1234);
  EXPECT_EQ(wall().eeprom()[0], 0x77);
  std::istringstream lines(log);
  std::vector<std::string> each;
  for (std::string line; std::getline(lines, line);) each.push_back(line);
  // Four failed calls must give four lines, one for each.
  ASSERT_EQ(each.size(), 4u) << log;
  for (const auto& line : each) EXPECT_NE(line.find(c.text), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Errno, Failures,
                         ::testing::Values(FailureCase{"NoAcknowledge", EREMOTEIO, "no acknowledge: Remote I/O error"},
                                           FailureCase{"Timeout", ETIMEDOUT, "transfer failed: Connection timed out"},
                                           FailureCase{"ArbitrationLost", EAGAIN,
                                                       "transfer failed: Resource temporarily unavailable"}),
                         walltest::RowName);

TEST_F(I2cDevTest, FailureIsSilentUnlessTheLogIsAskedFor) {
  unsigned char reply[16] = {};
  ::testing::internal::CaptureStderr();
  // The set-up has cleared the double's variables, so the log is off. The return value is then the
  // caller's sole sign of the failure.
  adapter().failNext(EREMOTEIO);
  EXPECT_EQ(GetFPGA(kCabinet0Bus, 19, reply), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(I2cDevTest, SplitReadFailingInItsSecondPartLeavesTheWholeBufferZero) {
  Reconnect({.maxRead = 64}, "max-read = 64\n");
  wall().eeprom()[0] = 0x77;
  unsigned char block[128] = {};
  // The arguments let one transfer pass and fail the next, so the first 64 bytes arrive and the
  // second 64 do not.
  adapter().failNext(EREMOTEIO, 1, 1);
  EXPECT_EQ(GetFPGAW(0xA0, 0, block, 128), 0);
  EXPECT_TRUE(std::all_of(std::begin(block), std::end(block), [](unsigned char b) { return b == 0; }));
  ASSERT_EQ(bus().size(), 2u);
  // Shows that the first part did receive 0x77, so the zeros in the caller's buffer are not just
  // the result of a read that never began.
  EXPECT_EQ(bus()[0].messages[1].bytes[0], 0x77);
  EXPECT_EQ(bus()[1].error, EREMOTEIO);
}

TEST_F(I2cDevTest, RegisterReplyLargerThanTheReadLimitIsRefusedNotSplit) {
  Reconnect({.maxRead = 64}, "max-read = 64\n");
  unsigned char reply[128] = {};
  // The EEPROM read of the same 128 bytes in the test above goes out as two transfers. A register
  // has no offset to continue from, so here the call fails before sending anything.
  EXPECT_EQ(GetFPGAW(kCabinet0Bus, 19, reply, 128), 0);
  EXPECT_TRUE(bus().empty());
}

TEST_F(I2cDevTest, MissingCabinetReadsAsZero) {
  wall().setCabinetPresent(0, false);
  unsigned char reply[16] = {};
  EXPECT_EQ(GetFPGA(kCabinet0Bus, 19, reply), 0);
  EXPECT_EQ(reply[0] | reply[1], 0);
  // The unacknowledged read is tried once. The logged answer is two zeros because nothing was
  // received.
  EXPECT_TRUE(SameTransfers({Nak({W(kCabinet0, {0x00, 0x13}), R(kCabinet0, {0x00, 0x00})})}, bus()));
}

TEST_F(I2cDevTest, UnpluggedAdapterFailsEveryCallUntilTheBridgeIsOpenedAgain) {
  unsigned char reply[16] = {};
  wall().setBridgeAttached(false);
  // This call finds the adapter gone and closes it, which is why plugging it back in does not help
  // the next one.
  EXPECT_EQ(GetFPGA(kCabinet0Bus, 19, reply), 0);
  wall().setBridgeAttached(true);
  EXPECT_EQ(GetFPGA(kCabinet0Bus, 19, reply), 0) << "the adapter is closed once gone";
  // Neither failed call got as far as a logged transfer.
  EXPECT_TRUE(bus().empty());
  ASSERT_EQ(EnumerateSMSCUSB2IIC(EnumerateSMSCUSB2IIC(10)), 1);
  EXPECT_EQ(GetFPGA(kCabinet0Bus, 19, reply), 1);
  EXPECT_EQ(reply[1], 1);
}

// --- what must never reach the bus ---------------------------------------------

TEST_F(I2cDevTest, RegisterCallsAtTheEepromAddressesAreRefused) {
  // Cabinet 64 has the EEPROM's slave address 0x50: its backup would
  // otherwise write page numbers over EEPROM bytes 141 and 142.
  const auto image = wall().eeprom();
  LumitrimPort port;
  port.isCabinetConnectionOpen();
  port.ReadModuleGain(64, 0, 0);
  EXPECT_EQ(port.moduleGainRed, 0) << "no answer, not the EEPROM's erased bytes";
  EXPECT_EQ(port.Lumitrim(65, 10, 20, 30), 1);
  // The mask drops the lowest address bit, so both EEPROM halves, 0x50 and 0x51, are caught:
  // cabinet 64 would fall on the first and cabinet 65 on the second.
  for (const Transfer& t : bus()) EXPECT_NE(t.messages[0].addr & 0x7E, 0x50) << Format(t);
  // Compares the whole EEPROM with the copy taken before the calls, so a stray write at any offset
  // would show.
  EXPECT_EQ(wall().eeprom(), image);
}

struct BadArgumentCase {
  const char* name;
  std::function<int()> call;
};

class BadArguments : public I2cDevTest, public ::testing::WithParamInterface<BadArgumentCase> {};

// Arguments are checked before any message is built, so a bad one costs no bus traffic and gives
// the same 0 as a failed transfer.
TEST_P(BadArguments, FailWithoutTraffic) {
  EXPECT_EQ(GetParam().call(), 0);
  EXPECT_TRUE(bus().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, BadArguments,
    ::testing::Values(BadArgumentCase{"OddBusAddress", [] { return WriteWord(0x21, 1, 0, 1); }},
                      BadArgumentCase{"BusAddressAbove8Bits", [] { return WriteWord(0x120, 1, 0, 1); }},
                      BadArgumentCase{"RegisterAbove16Bits", [] { return WriteWord(0x20, 0x10000, 0, 1); }},
                      BadArgumentCase{"NegativeRegister", [] { return GetFPGA(0x20, -1, g_reply); }},
                      BadArgumentCase{"BlockAbove4096", [] {
                        // One word more than the 4096 that the gamma upload sends successfully.
                        // Being static, the array stays off the stack and starts as zeros.
                        static int words[4097] = {};
                        return SetFPGAW(18, 152, words, 4097);
                      }},
                      BadArgumentCase{"NegativeCount", [] { return GetFPGAW(0xA0, 0, g_reply, -1); }},
                      BadArgumentCase{"NullBuffer", [] { return GetFPGAW(0xA0, 0, nullptr, 4); }}),
    walltest::RowName);

}  // namespace
