// A cabinet's serial number and PC record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "formats/PackedValues.h"
#include "lumitrim/RecordFormat.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {
namespace {

// The flash pages on which this wall's cabinets keep their records; the
// controller itself does not fix them, so --page chooses others.
constexpr int kSerialPage = 24;
constexpr int kPcPage = 25;

namespace record = lumitrim::record;

// The record holds 16 bytes, but a read ends the text at the 16th: a longer
// serial number would not read back as written.
constexpr size_t kSerialBytes = record::SerialLength;
constexpr size_t kMaxSerialLength = record::SerialLast;
// "18DEC-S007": year, month, "-S", number.
constexpr size_t kPcTextLength = record::EndAt;
// What each byte of an erased flash page reads.
constexpr unsigned char kErasedByte = 0xFF;

// A record job's cabinet and page arguments.
void AddRecordArguments(CLI::App& job, bool allowAll, int defaultPage, JobArgs& args) {
  AddCabinet(&job, args.cabinet, allowAll, allowAll ? "cabinet ID, or all" : "cabinet ID");
  args.page = defaultPage;
  job.add_option("--page", args.page, "flash page of the record")
      ->default_val(defaultPage)
      ->check(CLI::Range(0, lumitrim::kMaxPage));
}

// The port, once the record's cabinet answers; the result names cabinet and page.
LumitrimPort& RecordPort(Session& session, const JobArgs& args, Result& result) {
  LumitrimPort& port = session.lumitrim();
  RequireCabinet(port, args.cabinet);
  result["cabinet"] = args.cabinet;
  result["page"] = args.page;
  return port;
}

CLI::Validator PrintableText(size_t maxLength) {
  return CLI::Validator(
      [maxLength](std::string& text) -> std::string {
        if (text.size() > maxLength) return "at most " + std::to_string(maxLength) + " characters";
        if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
          return "printable ASCII characters only";
        }
        return {};
      },
      "TEXT");
}

// The value of a field of decimal digits, or -1.
int DigitsValue(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = 10 * value + (c - '0');
  }
  return value;
}

// A record text the port would store, checked before the wall is reached;
// the port itself takes any character for a digit.
bool IsWritablePcText(std::string_view text) {
  if (text.size() != kPcTextLength) return false;
  const int year = DigitsValue(text.substr(record::YearAt, record::YearDigits));
  const int number = DigitsValue(text.substr(record::NumberAt, record::NumberDigits));
  const std::string_view month = text.substr(record::MonthAt, record::MonthTextLength);
  return year >= record::FirstWritableYear && year <= record::LastWritableYear &&
         number >= record::FirstWritableNumber && number <= record::LastWritableNumber &&
         std::any_of(std::begin(record::MonthNames), std::end(record::MonthNames),
                     [month](const char* name) { return month == name; });
}

}  // namespace

void SerialWriteArguments(CLI::App& job, JobArgs& args) {
  AddRecordArguments(job, true, kSerialPage, args);
  job.add_option("text", args.text, "the serial number")->required()->check(PrintableText(kMaxSerialLength));
}

void RunSerialWrite(Session& session, const JobArgs& args, Result& result) {
  LumitrimPort& port = RecordPort(session, args, result);
  char bytes[kSerialBytes] = {};
  std::memcpy(bytes, args.text.data(), args.text.size());
  port.WriteCabinetSN(args.cabinet, args.page, bytes);
  result["serial"] = args.text;
}

Lines TellSerialWrite(const Result& result) {
  return {Line(CabinetName(result["cabinet"]), ": serial number ", result["serial"].get<std::string>(),
               " stored on page ", result["page"])};
}

void SerialReadArguments(CLI::App& job, JobArgs& args) { AddRecordArguments(job, false, kSerialPage, args); }

void RunSerialRead(Session& session, const JobArgs& args, Result& result) {
  LumitrimPort& port = RecordPort(session, args, result);
  char bytes[kSerialBytes] = {};
  port.ReadCabinetSN(args.cabinet, args.page, bytes);
  const std::string text = FieldText(bytes, kSerialBytes);
  result["serial"] = Printable(text);
  const bool erased = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) == kErasedByte;
  });
  result["erased"] = erased;
  // As for a PC record: a page that holds no record is a failed read.
  if (erased) {
    throw Failure("cabinet " + std::to_string(args.cabinet) + " holds no serial number on page " +
                  std::to_string(args.page) + " (erased page)");
  }
}

Lines TellSerialRead(const Result& result) {
  return {Line("cabinet ", result["cabinet"], " serial number: ", result["serial"].get<std::string>())};
}

void PcWriteArguments(CLI::App& job, JobArgs& args) {
  AddRecordArguments(job, true, kPcPage, args);
  auto* text = job.add_option("text", args.text, "the record as YYMMM-SNNN, e.g. 18DEC-S007")
                   ->check(PrintableText(kPcTextLength));
  auto* year = job.add_option("--year", args.year, "two-digit year, 18 to 99")
                   ->excludes(text)
                   ->check(CLI::Range(record::FirstWritableYear, record::LastWritableYear));
  job.add_option("--month", args.month, "month, 1 to 12")
      ->excludes(text)
      ->needs(year)
      ->check(CLI::Range(1, record::MonthCount));
  job.add_option("--number", args.number, "number, 1 to 999")
      ->excludes(text)
      ->needs(year)
      ->check(CLI::Range(record::FirstWritableNumber, record::LastWritableNumber));
}

void CheckPcWrite(JobArgs& args) {
  if (args.text.empty() && (args.year < 0 || args.month < 0 || args.number < 0)) {
    throw JobError(ExitCode::Usage, "give the record as text (18DEC-S007) or as --year, --month and --number");
  }
  if (!args.text.empty() && !IsWritablePcText(args.text)) {
    throw JobError(ExitCode::Usage, "the PC record text is YYMMM-SNNN, e.g. 18DEC-S007: a year 18 to 99, a month "
                                    "JAN to DEC and a number 001 to 999");
  }
}

void RunPcWrite(Session& session, const JobArgs& args, Result& result) {
  LumitrimPort& port = RecordPort(session, args, result);
  bool stored = false;
  if (args.text.empty()) {
    stored = port.WriteCabinetPC(args.cabinet, args.page, args.year, args.month, args.number);
  } else {
    char pcText[kPcTextLength + 1] = {};
    std::memcpy(pcText, args.text.data(), kPcTextLength);
    stored = port.WriteCabinetPC(args.cabinet, args.page, pcText);
  }
  if (!stored) {
    throw Failure("the PC record was refused: the year must be 18 to 99, the month JAN to DEC (or 1 to 12), "
                  "the number 1 to 999; nothing was written");
  }
  result["record"] = args.text.empty() ? "year " + std::to_string(args.year) + ", month " +
                                             std::to_string(args.month) + ", number " + std::to_string(args.number)
                                       : args.text;
}

Lines TellPcWrite(const Result& result) {
  return {Line(CabinetName(result["cabinet"]), ": PC record ", result["record"].get<std::string>(), " stored on page ",
               result["page"])};
}

void PcReadArguments(CLI::App& job, JobArgs& args) { AddRecordArguments(job, false, kPcPage, args); }

void RunPcRead(Session& session, const JobArgs& args, Result& result) {
  LumitrimPort& port = RecordPort(session, args, result);
  const int packed = port.ReadCabinetPC(args.cabinet, args.page);
  result["valid"] = packed != 0;
  if (packed == 0) {
    throw Failure("cabinet " + std::to_string(args.cabinet) + " holds no valid PC record on page " +
                  std::to_string(args.page));
  }
  const formats::PcRecord pc = formats::UnpackPcRecord(packed);
  char pcText[record::PcTextLength] = {};
  std::snprintf(pcText, sizeof pcText, "%0*d%s%s%0*d", record::YearDigits, pc.year, record::MonthNames[pc.month - 1],
                record::Mark, record::NumberDigits, pc.number);
  result["text"] = std::string(pcText);
  result["year"] = pc.year;
  result["month"] = pc.month;
  result["number"] = pc.number;
}

Lines TellPcRead(const Result& result) {
  return {Line("cabinet ", result["cabinet"], " PC record: ", result["text"].get<std::string>())};
}

}  // namespace wallctl
