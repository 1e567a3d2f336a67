// A cabinet's serial number and PC record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "formats/PackedValues.h"
#include "lumitrim/ProcedureWaits.h"
#include "lumitrim/RecordFormat.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {
namespace {

// The flash page on which this wall's cabinets keep their PC records, beside
// their serial numbers' (kSerialPage).
constexpr int kPcPage = 25;

namespace record = lumitrim::record;

// The record holds 16 bytes, but a read ends the text at the 16th: a longer
// serial number would not read back as written.
constexpr size_t kSerialBytes = record::SerialLength;
constexpr size_t kMaxSerialLength = record::SerialLast;
// "18DEC-S007": year, month, "-S", number.
constexpr size_t kPcTextLength = record::EndAt;

// A record job's cabinet and page arguments.
void AddRecordArguments(CLI::App& job, bool allowAll, int defaultPage, int& cabinet, int& page) {
  AddCabinet(&job, cabinet, allowAll, allowAll ? "cabinet ID, or all" : "cabinet ID");
  page = defaultPage;
  job.add_option("--page", page, "flash page of the record")
      ->default_val(defaultPage)
      ->check(InRange(0, lumitrim::kMaxPage));
}

// The port, once the record's cabinet answers.
LumitrimPort& RecordPort(Session& session, int cabinet) {
  // All four jobs get their port here, so the answer check precedes any record access. Each Budget
  // adds AnswerCheckFigures for this step.
  LumitrimPort& port = session.lumitrim();
  RequireCabinet(port, cabinet);
  return port;
}

// The part of the JSON shared by all four jobs; each Json method adds its own keys to it. The
// nested pairs make an object because each starts with a string.
nlohmann::json PlaceJson(int cabinet, int page) { return {{"cabinet", cabinet}, {"page", page}}; }

// CLI11 takes an empty string from the check as acceptance and anything else as the error message.
// The limit is captured by value because the validator outlives this call. An empty text passes.
CLI::Validator PrintableText(size_t maxLength) {
  return CLI::Validator(
      [maxLength](std::string& text) -> std::string {
        if (text.size() > maxLength) return "at most " + std::to_string(maxLength) + " characters";
        // Bytes from 0x80 up fail whether char is signed (below 0x20) or unsigned (above 0x7E).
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
  // The length is tested first because substr throws when its start lies past the end of the text.
  if (text.size() != kPcTextLength) return false;
  const int year = DigitsValue(text.substr(record::YearAt, record::YearDigits));
  const int number = DigitsValue(text.substr(record::NumberAt, record::NumberDigits));
  const std::string_view month = text.substr(record::MonthAt, record::MonthTextLength);
  // The -1 that DigitsValue returns for a non-digit lies below both ranges, so it needs no test of
  // its own. For 18DEC-S007 the parts are 18, DEC and 7.
  return year >= record::FirstWritableYear && year <= record::LastWritableYear &&
         number >= record::FirstWritableNumber && number <= record::LastWritableNumber &&
         std::any_of(std::begin(record::MonthNames), std::end(record::MonthNames),
                     [month](const char* name) { return month == name; });
}

// "18DEC-S007"
std::string PcText(const formats::PcRecord& pc) {
  // The month counts from 1 and must be within the table, since it is used as an index unchecked.
  // The widths come from the digit counts, which pad number 7 to 007.
  char pcText[record::PcTextLength] = {};
  std::snprintf(pcText, sizeof pcText, "%0*d%s%s%0*d", record::YearDigits, pc.year, record::MonthNames[pc.month - 1],
                record::Mark, record::NumberDigits, pc.number);
  return pcText;
}

}  // namespace

void SerialWriteJob::Arguments(CLI::App& job, Options& options) {
  AddRecordArguments(job, true, kSerialPage, options.cabinet, options.page);
  // The length limit set here is what keeps the copy in Run within its buffer.
  job.add_option("text", options.text, "the serial number")->required()->check(PrintableText(kMaxSerialLength));
}

HardwareFigures SerialWriteJob::Budget(const Options& options, const Plan&) {
  // Mirrors the two steps of Run, the answer check and the write; a step added there needs its
  // figures here.
  return AnswerCheckFigures(options.cabinet) + lumitrim::SerialNumberWriteFigures();
}

std::string SerialWriteJob::Loss(const Options&, const Plan&) {
  return "writes the same serial number into every cabinet";
}

SerialWriteJob::Result SerialWriteJob::Run(Session& session, const Options& options, const Plan&) {
  LumitrimPort& port = RecordPort(session, options.cabinet);
  // Zero-filled, so the bytes after a shorter serial number are zeros and the copied text needs no
  // terminator of its own.
  char bytes[kSerialBytes] = {};
  std::memcpy(bytes, options.text.data(), options.text.size());
  port.WriteCabinetSN(options.cabinet, options.page, bytes);
  // The result is the options themselves: the report repeats what was asked for, and nothing is
  // read back from the cabinet.
  return options;
}

nlohmann::json SerialWriteJob::Json(const Result& result) {
  nlohmann::json json = PlaceJson(result.cabinet, result.page);
  json["serial"] = result.text;
  return json;
}

Lines SerialWriteJob::Told(const Result& result) {
  // CabinetName is used because the target may be all cabinets; the read jobs take a single ID and
  // print it directly.
  return {Line(CabinetName(result.cabinet), ": serial number ", result.text, " stored on page ", result.page)};
}

void SerialReadJob::Arguments(CLI::App& job, Options& options) {
  // A read accepts one cabinet only, as the result has room for one serial number.
  AddRecordArguments(job, false, kSerialPage, options.cabinet, options.page);
}

HardwareFigures SerialReadJob::Budget(const Options& options, const Plan&) {
  return AnswerCheckFigures(options.cabinet) + lumitrim::SerialNumberReadFigures();
}

SerialReadJob::Result SerialReadJob::Run(Session& session, const Options& options, const Plan&) {
  LumitrimPort& port = RecordPort(session, options.cabinet);
  const SerialNumber serial = ReadSerialNumber(port, options.cabinet, options.page);
  // An erased page is passed on as a flag rather than thrown here, which leaves the decision to
  // Judge and lets Json report it.
  return {options.cabinet, options.page, serial.text, serial.erased};
}

// As for a PC record: a page that holds no record is a failed read.
void SerialReadJob::Judge(const Result& result) {
  if (result.erased) {
    throw Failure("cabinet " + std::to_string(result.cabinet) + " holds no serial number on page " +
                  std::to_string(result.page) + " (erased page)");
  }
}

nlohmann::json SerialReadJob::Json(const Result& result) {
  nlohmann::json json = PlaceJson(result.cabinet, result.page);
  json["serial"] = result.serial;
  json["erased"] = result.erased;
  return json;
}

Lines SerialReadJob::Told(const Result& result) {
  return {Line("cabinet ", result.cabinet, " serial number: ", result.serial)};
}

void PcWriteJob::Arguments(CLI::App& job, Options& options) {
  AddRecordArguments(job, true, kPcPage, options.cabinet, options.page);
  // The text is not marked as required because the three number options can stand in for it; Check
  // makes sure that one of the two forms is complete.
  auto* text = job.add_option("text", options.text, "the record as YYMMM-SNNN, e.g. 18DEC-S007")
                   ->check(PrintableText(kPcTextLength));
  auto* year = job.add_option("--year", options.year, "two-digit year, 18 to 99")
                   ->excludes(text)
                   ->check(InRange(record::FirstWritableYear, record::LastWritableYear));
  // Month and number each need the year, but the year needs neither, so --year alone gets past the
  // parser and is caught in Check.
  job.add_option("--month", options.month, "month, 1 to 12")
      ->excludes(text)
      ->needs(year)
      ->check(InRange(1, record::MonthCount));
  job.add_option("--number", options.number, "number, 1 to 999")
      ->excludes(text)
      ->needs(year)
      ->check(InRange(record::FirstWritableNumber, record::LastWritableNumber));
}

NoPlan PcWriteJob::Check(const Options& options) {
  // A negative value counts as not given. Year 18 and month 12 without a number therefore end as a
  // usage error.
  if (options.text.empty() && (options.year < 0 || options.month < 0 || options.number < 0)) {
    throw JobError(ExitCode::Usage, "give the record as text (18DEC-S007) or as --year, --month and --number");
  }
  // Run relies on this test: it copies a fixed number of characters, which a shorter text would
  // not have.
  if (!options.text.empty() && !IsWritablePcText(options.text)) {
    throw JobError(ExitCode::Usage, "the PC record text is YYMMM-SNNN, e.g. 18DEC-S007: a year 18 to 99, a month "
                                    "JAN to DEC and a number 001 to 999");
  }
  return {};
}

HardwareFigures PcWriteJob::Budget(const Options& options, const Plan&) {
  return AnswerCheckFigures(options.cabinet) + lumitrim::PcRecordWriteFigures();
}

std::string PcWriteJob::Loss(const Options&, const Plan&) { return "writes the same PC record into every cabinet"; }

PcWriteJob::Result PcWriteJob::Run(Session& session, const Options& options, const Plan&) {
  LumitrimPort& port = RecordPort(session, options.cabinet);
  // Starts as not stored; the port's answer in either branch below sets the flag that Judge and
  // Json look at.
  Result result{options.cabinet, options.page, false, options.text};
  if (options.text.empty()) {
    result.stored = port.WriteCabinetPC(options.cabinet, options.page, options.year, options.month, options.number);
    // Without a text the report spells out the fields, as in "year 18, month 12, number 7".
    result.record = "year " + std::to_string(options.year) + ", month " + std::to_string(options.month) +
                    ", number " + std::to_string(options.number);
  } else {
    // One byte more than the text and zero-filled, so the copy ends in a terminator.
    char pcText[kPcTextLength + 1] = {};
    std::memcpy(pcText, options.text.data(), kPcTextLength);
    result.stored = port.WriteCabinetPC(options.cabinet, options.page, pcText);
  }
  return result;
}

void PcWriteJob::Judge(const Result& result) {
  // The port reports a refusal through its return value, which becomes a failure of the job here.
  if (!result.stored) {
    throw Failure("the PC record was refused: the year must be 18 to 99, the month JAN to DEC (or 1 to 12), "
                  "the number 1 to 999; nothing was written");
  }
}

nlohmann::json PcWriteJob::Json(const Result& result) {
  nlohmann::json json = PlaceJson(result.cabinet, result.page);
  // The key is left out after a refusal, so its presence means that the record was stored.
  if (result.stored) json["record"] = result.record;
  return json;
}

Lines PcWriteJob::Told(const Result& result) {
  return {Line(CabinetName(result.cabinet), ": PC record ", result.record, " stored on page ", result.page)};
}

void PcReadJob::Arguments(CLI::App& job, Options& options) {
  AddRecordArguments(job, false, kPcPage, options.cabinet, options.page);
}

HardwareFigures PcReadJob::Budget(const Options& options, const Plan&) {
  return AnswerCheckFigures(options.cabinet) + lumitrim::PcRecordReadFigures();
}

PcReadJob::Result PcReadJob::Run(Session& session, const Options& options, const Plan&) {
  LumitrimPort& port = RecordPort(session, options.cabinet);
  const int packed = port.ReadCabinetPC(options.cabinet, options.page);
  Result result{options.cabinet, options.page, std::nullopt};
  // A packed value of 0 counts as no record and leaves the optional empty, which Judge turns into
  // a failure.
  if (packed != 0) result.record = formats::UnpackPcRecord(packed);
  return result;
}

void PcReadJob::Judge(const Result& result) {
  if (!result.record) {
    throw Failure("cabinet " + std::to_string(result.cabinet) + " holds no valid PC record on page " +
                  std::to_string(result.page));
  }
}

nlohmann::json PcReadJob::Json(const Result& result) {
  nlohmann::json json = PlaceJson(result.cabinet, result.page);
  json["valid"] = result.record.has_value();
  // The text and the separate fields appear only with a record; without one, the output holds just
  // the place and "valid" as false.
  if (const auto& pc = result.record) {
    json["text"] = PcText(*pc);
    json["year"] = pc->year;
    json["month"] = pc->month;
    json["number"] = pc->number;
  }
  return json;
}

Lines PcReadJob::Told(const Result& result) {
  // The test guards the dereference, as reading an empty optional is undefined behaviour.
  return {Line("cabinet ", result.cabinet, " PC record: ", result.record ? PcText(*result.record) : "")};
}

}  // namespace wallctl
