// A cabinet's serial number and PC record.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lumitrim/RegisterMap.h"
#include "tools/wallctl/HardwareWaits.h"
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

struct RecordArgs {
  int cabinet = 0;
  int page = 0;
  std::string text;
  int year = -1;
  int month = -1;
  int number = -1;
};

// A record job's cabinet and page arguments.
CLI::App* AddRecordJob(CLI::App* group, const std::string& name, const std::string& help, bool allowAll,
                       int defaultPage, RecordArgs& args) {
  CLI::App* job = group->add_subcommand(name, help);
  AddCabinet(job, args.cabinet, allowAll, allowAll ? "cabinet ID, or all" : "cabinet ID");
  args.page = defaultPage;
  job->add_option("--page", args.page, "flash page of the record")
      ->default_val(defaultPage)
      ->check(CLI::Range(0, lumitrim::kMaxPage));
  return job;
}

// The port, once the record's cabinet answers; the report names cabinet and page.
LumitrimPort& RecordPort(Session& session, const RecordArgs& args, Report& report) {
  LumitrimPort& port = session.lumitrim();
  RequireCabinet(port, args.cabinet);
  report.data["cabinet"] = args.cabinet;
  report.data["page"] = args.page;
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

void AddSerialJobs(CLI::App& app, Jobs& jobs) {
  auto* serial = AddGroup(app, "serial", "A cabinet's serial number (up to 15 characters)");

  auto args = std::make_shared<RecordArgs>();
  auto* write = AddRecordJob(serial, "write", "Store a serial number (about 1.6 s)", true, kSerialPage, *args);
  write->add_option("text", args->text, "the serial number")->required()->check(PrintableText(kMaxSerialLength));
  Job& writeJob = jobs.add(write);
  writeJob.prepare = ConfirmWhenAll(args, "writes the same serial number into every cabinet");
  writeJob.run = [args](Session& session, Report& report) {
    LumitrimPort& port = RecordPort(session, *args, report);
    char bytes[kSerialBytes] = {};
    std::memcpy(bytes, args->text.data(), args->text.size());
    {
      ProgressScope progress(session.waits(), "serial number", waits::kSerialNumberWrite);
      port.WriteCabinetSN(args->cabinet, args->page, bytes);
    }
    report.data["serial"] = args->text;
    report.say(CabinetName(args->cabinet), ": serial number ", args->text, " stored on page ", args->page);
  };

  auto readArgs = std::make_shared<RecordArgs>();
  auto* read = AddRecordJob(serial, "read", "Read a cabinet's serial number", false, kSerialPage, *readArgs);
  jobs.add(read).run = [readArgs](Session& session, Report& report) {
    LumitrimPort& port = RecordPort(session, *readArgs, report);
    char bytes[kSerialBytes] = {};
    port.ReadCabinetSN(readArgs->cabinet, readArgs->page, bytes);
    const std::string text = FieldText(bytes, kSerialBytes);
    const bool erased =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) == 0xFF; });
    report.data["serial"] = Printable(text);
    report.data["erased"] = erased;
    report.say("cabinet ", readArgs->cabinet, " serial number: ", erased ? "none stored (erased page)" : Printable(text));
  };
}

void AddPcJobs(CLI::App& app, Jobs& jobs) {
  auto* pc = AddGroup(app, "pc", "A cabinet's PC record: year, month and number, as in 18DEC-S007");

  auto args = std::make_shared<RecordArgs>();
  auto* write = AddRecordJob(pc, "write", "Store a PC record, as text or as --year --month --number (about 1.1 s)",
                             true, kPcPage, *args);
  auto* text = write->add_option("text", args->text, "the record as YYMMM-SNNN, e.g. 18DEC-S007")
                   ->check(PrintableText(kPcTextLength));
  auto* year = write->add_option("--year", args->year, "two-digit year, 18 to 99")->excludes(text);
  write->add_option("--month", args->month, "month, 1 to 12")->excludes(text)->needs(year);
  write->add_option("--number", args->number, "number, 1 to 999")->excludes(text)->needs(year);
  Job& writeJob = jobs.add(write);
  writeJob.prepare = [args](Job& job) {
    if (args->text.empty() && (args->year < 0 || args->month < 0 || args->number < 0)) {
      throw JobError(ExitCode::Usage, "give the record as text (18DEC-S007) or as --year, --month and --number");
    }
    if (!args->text.empty() && args->text.size() != kPcTextLength) {
      throw JobError(ExitCode::Usage, "the PC record text has 10 characters: YYMMM-SNNN, e.g. 18DEC-S007");
    }
    ConfirmWhenAll(args, "writes the same PC record into every cabinet")(job);
  };
  writeJob.run = [args](Session& session, Report& report) {
    LumitrimPort& port = RecordPort(session, *args, report);
    bool stored = false;
    {
      ProgressScope progress(session.waits(), "PC record", waits::kPcRecordWrite);
      if (args->text.empty()) {
        stored = port.WriteCabinetPC(args->cabinet, args->page, args->year, args->month, args->number);
      } else {
        char pcText[kPcTextLength + 1] = {};
        std::memcpy(pcText, args->text.data(), kPcTextLength);
        stored = port.WriteCabinetPC(args->cabinet, args->page, pcText);
      }
    }
    if (!stored) {
      throw Failure("the PC record was refused: the year must be 18 to 99, the month JAN to DEC (or 1 to 12), "
                    "the number 1 to 999; nothing was written");
    }
    const std::string given = args->text.empty() ? "year " + std::to_string(args->year) + ", month " +
                                                       std::to_string(args->month) + ", number " +
                                                       std::to_string(args->number)
                                                 : args->text;
    report.data["record"] = given;
    report.say(CabinetName(args->cabinet), ": PC record ", given, " stored on page ", args->page);
  };

  auto readArgs = std::make_shared<RecordArgs>();
  auto* read = AddRecordJob(pc, "read", "Read a cabinet's PC record", false, kPcPage, *readArgs);
  jobs.add(read).run = [readArgs](Session& session, Report& report) {
    LumitrimPort& port = RecordPort(session, *readArgs, report);
    // Year in bits 31..24, month in 23..16, number in 15..0; 0 when the
    // record is not valid (a valid one has a month of 1 to 12).
    const int packed = port.ReadCabinetPC(readArgs->cabinet, readArgs->page);
    report.data["valid"] = packed != 0;
    if (packed == 0) {
      throw Failure("cabinet " + std::to_string(readArgs->cabinet) + " holds no valid PC record on page " +
                    std::to_string(readArgs->page));
    }
    const int pcYear = (packed >> record::PackedYearShift) & record::ByteMask;
    const int pcMonth = (packed >> record::PackedMonthShift) & record::ByteMask;
    const int pcNumber = packed & ((1 << record::PackedMonthShift) - 1);
    char pcText[record::PcTextLength] = {};
    std::snprintf(pcText, sizeof pcText, "%0*d%s%s%0*d", record::YearDigits, pcYear, record::MonthNames[pcMonth - 1],
                  record::Mark, record::NumberDigits, pcNumber);
    report.data["text"] = std::string(pcText);
    report.data["year"] = pcYear;
    report.data["month"] = pcMonth;
    report.data["number"] = pcNumber;
    report.say("cabinet ", readArgs->cabinet, " PC record: ", pcText);
  };
}

}  // namespace

void AddRecordJobs(CLI::App& app, Jobs& jobs) {
  AddSerialJobs(app, jobs);
  AddPcJobs(app, jobs);
}

}  // namespace wallctl
