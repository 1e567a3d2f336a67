/*
 * Ties the port's register fields to their default numbers in one constant table, from which both
 * the filling of a port and the lookup of register runs are derived. FillRegisterTable copies the
 * numbers into a port through member pointers, while RegisterRun cuts views out of the same table
 * at compile time, so callers can loop over matrix or serial fields by index. Such callers take
 * the member from the view and the number from the port, so a changed field takes effect there.
 */
#pragma once
// The port's register table: each entry's member and the register it holds by
// default, in the order of LumitrimPort's fields.

#include <array>
#include <span>

#include "controller/Registers.h"
#include "lumitrim/LumitrimPort.h"

namespace lumitrim {

// The member pointer names a field without naming a port, so one constant table serves every port
// through port.*member.
struct RegisterTableEntry {
  int LumitrimPort::*member;
  int number;
};

// Row order matters: RegistryAddressMap refills a prefix of this table, and RegisterRun needs the
// rows of a run side by side in ascending register order.
inline constexpr std::array kRegisterTable{
    RegisterTableEntry{&LumitrimPort::EnableStatus, controller::reg::EnableStatus},
    RegisterTableEntry{&LumitrimPort::PatternMode, controller::reg::PatternMode},
    RegisterTableEntry{&LumitrimPort::PatternSetting1, controller::reg::PatternSetting1},
    RegisterTableEntry{&LumitrimPort::PatternSetting2, controller::reg::PatternSetting2},
    RegisterTableEntry{&LumitrimPort::PatternSetting3, controller::reg::PatternSetting3},
    RegisterTableEntry{&LumitrimPort::PatternSetting4, controller::reg::PatternSetting4},
    RegisterTableEntry{&LumitrimPort::PatternRed, controller::reg::PatternRed},
    RegisterTableEntry{&LumitrimPort::PatternGreen, controller::reg::PatternGreen},
    RegisterTableEntry{&LumitrimPort::PatternBlue, controller::reg::PatternBlue},
    RegisterTableEntry{&LumitrimPort::PixelCorrectionDisplay, controller::reg::PixelCorrectionDisplay},
    RegisterTableEntry{&LumitrimPort::ColorMode, controller::reg::ColorMode},
    RegisterTableEntry{&LumitrimPort::PatternBypass, controller::reg::PatternBypass},
    RegisterTableEntry{&LumitrimPort::CabinetIdDisplay, controller::reg::CabinetIdDisplay},
    RegisterTableEntry{&LumitrimPort::CorrectionDisplay, controller::reg::CorrectionDisplay},
    RegisterTableEntry{&LumitrimPort::FlashCommand, controller::reg::FlashCommand},
    RegisterTableEntry{&LumitrimPort::PageSelect, controller::reg::PageSelect},
    RegisterTableEntry{&LumitrimPort::GainStoreStrobe, controller::reg::GainStoreStrobe},
    RegisterTableEntry{&LumitrimPort::Matrix0, controller::reg::Matrix0},
    RegisterTableEntry{&LumitrimPort::Matrix1, controller::reg::Matrix1},
    RegisterTableEntry{&LumitrimPort::Matrix2, controller::reg::Matrix2},
    RegisterTableEntry{&LumitrimPort::Matrix3, controller::reg::Matrix3},
    RegisterTableEntry{&LumitrimPort::Matrix4, controller::reg::Matrix4},
    RegisterTableEntry{&LumitrimPort::Matrix5, controller::reg::Matrix5},
    RegisterTableEntry{&LumitrimPort::Matrix6, controller::reg::Matrix6},
    RegisterTableEntry{&LumitrimPort::Matrix7, controller::reg::Matrix7},
    RegisterTableEntry{&LumitrimPort::Matrix8, controller::reg::Matrix8},
    RegisterTableEntry{&LumitrimPort::SerialWrite0, controller::reg::SerialWrite0},
    RegisterTableEntry{&LumitrimPort::SerialWrite1, controller::reg::SerialWrite1},
    RegisterTableEntry{&LumitrimPort::SerialWrite2, controller::reg::SerialWrite2},
    RegisterTableEntry{&LumitrimPort::SerialWrite3, controller::reg::SerialWrite3},
    RegisterTableEntry{&LumitrimPort::SerialWrite4, controller::reg::SerialWrite4},
    RegisterTableEntry{&LumitrimPort::SerialWrite5, controller::reg::SerialWrite5},
    RegisterTableEntry{&LumitrimPort::SerialWrite6, controller::reg::SerialWrite6},
    RegisterTableEntry{&LumitrimPort::SerialWrite7, controller::reg::SerialWrite7},
    RegisterTableEntry{&LumitrimPort::RecordStoreStrobe, controller::reg::RecordStoreStrobe},
    RegisterTableEntry{&LumitrimPort::SpareRegister, controller::reg::SpareRegister},
    RegisterTableEntry{&LumitrimPort::PcDateWrite, controller::reg::PcDateWrite},
    RegisterTableEntry{&LumitrimPort::PcNumberWrite, controller::reg::PcNumberWrite},
    RegisterTableEntry{&LumitrimPort::SerialRead0, controller::reg::SerialRead0},
    RegisterTableEntry{&LumitrimPort::SerialRead1, controller::reg::SerialRead1},
    RegisterTableEntry{&LumitrimPort::SerialRead2, controller::reg::SerialRead2},
    RegisterTableEntry{&LumitrimPort::SerialRead3, controller::reg::SerialRead3},
    RegisterTableEntry{&LumitrimPort::SerialRead4, controller::reg::SerialRead4},
    RegisterTableEntry{&LumitrimPort::SerialRead5, controller::reg::SerialRead5},
    RegisterTableEntry{&LumitrimPort::SerialRead6, controller::reg::SerialRead6},
    RegisterTableEntry{&LumitrimPort::SerialRead7, controller::reg::SerialRead7},
    RegisterTableEntry{&LumitrimPort::PcDateRead, controller::reg::PcDateRead},
    RegisterTableEntry{&LumitrimPort::PcNumberRead, controller::reg::PcNumberRead},
};
// The constructor sets these fields only through this table, so a field without a row would stay
// uninitialised. The count catches a missing row, but not one member listed twice in place of
// another.
static_assert(kRegisterTable.size() == 48, "LumitrimPort has 48 register table fields");

// RegistryAddressMap refills EnableStatus .. Matrix8 and leaves the record
// registers after them alone.
constexpr std::size_t kRefilledEntries = 26;
// 17 rows precede the matrix and 9 belong to it, which makes 26, so index 25 must be Matrix8. A
// row added or removed ahead of it stops the build here.
static_assert(kRegisterTable[kRefilledEntries - 1].number == controller::reg::Matrix8);

// Overwrites whatever the listed fields held, including numbers set by a host, and leaves fields
// without an entry as they were.
inline void FillRegisterTable(LumitrimPort& port, std::span<const RegisterTableEntry> entries) {
  for (const RegisterTableEntry& entry : entries) port.*entry.member = entry.number;
}

// The entries of a run of consecutive registers (matrix, serial number words)
// that starts with register first.
template <int first, int count>
consteval std::span<const RegisterTableEntry, count> RegisterRun() {
  // The search needs no end test: at() throws past the last row, and a throw during compile-time
  // evaluation is a build error.
  std::size_t at = 0;
  while (kRegisterTable.at(at).number != first) ++at;
  for (int i = 0; i < count; ++i) {
    // Matrix0 is register 86, so its run of 9 must hold 86 to 94 in successive rows; a gap or swap
    // fails the build.
    if (kRegisterTable.at(at + static_cast<std::size_t>(i)).number != first + i) throw "not a run of the table";
  }
  // The view points into the table's static storage, so it stays valid for the whole program.
  return std::span(kRegisterTable).subspan(at).template first<count>();
}

// Entry i is the field for Matrix0 + i, which lets RestoreMatrix pair it with the value SaveMatrix
// put at index i.
inline constexpr auto kMatrixEntries = RegisterRun<controller::reg::Matrix0, controller::reg::MatrixCount>();
// Entry i takes characters 2i and 2i + 1 of the serial number, so entry 3 carries characters 6 and
// 7.
inline constexpr auto kSerialWriteEntries =
    RegisterRun<controller::reg::SerialWrite0, controller::reg::SerialWordCount>();
inline constexpr auto kSerialReadEntries =
    RegisterRun<controller::reg::SerialRead0, controller::reg::SerialWordCount>();

}  // namespace lumitrim
