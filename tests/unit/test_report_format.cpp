// The report's layout: line feeds as CR LF, and entries whose numbers step up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "check/report/format_table.h"
#include "check/report/kept_entries.h"
#include "check/report/report_format.h"
#include "string_sink.h"

namespace {

TEST(ReportOutput, TranslatesLineFeedsAcrossFlushes) {
  std::string sunk;
  {
    ReportOutput out(appendTo, &sunk);
    std::string text(ReportOutput::capacity * 2 + 3, 'a');
    text[ReportOutput::capacity - 1] = '\n';
    text.back() = '\n';
    out.text(text.c_str());
    out.number(7, 5);
    out.number(1234567, 3);
  }
  std::string expected(ReportOutput::capacity * 2 + 3, 'a');
  expected.replace(ReportOutput::capacity - 1, 1, "\r\n");
  expected.replace(expected.size() - 1, 1, "\r\n");
  EXPECT_EQ(sunk, expected + "    71234567");
}

// "%5lld" and the excerpt, the way the report shows an entry with one label.
std::string plainEntry(long long number, const std::string& text) {
  char field[32];
  std::snprintf(field, sizeof field, "%5lld", number);
  return "\r\n" + std::string(field) + "    " + text + std::string(60 - text.size(), ' ') +
         "\r\n           + uppecase";
}

TEST(EntryPrinter, NumbersStepUpAcrossCarriesAndNewDigits) {
  const std::vector<long long> numbers = {
      1,         2,         9,         10,     11,     19,         99,         100,
      999,       1000,      1001,      1001,   1042,   2041,       2042,       9999,
      99998,     99999,     100000,    100001, 109999, 110000,     999999,     1000999,
      123456789, 123457790, 123457791, 7,      8,      1999999999, 2000000000, 9999999999999999};
  std::string text = "Word";
  Chunk chunk{text.data(), text.size(), true, true};
  std::string sunk, expected;
  {
    ReportOutput out(appendTo, &sunk);
    // A new file starts its own numbers, so a printer may see them fall.
    EntryPrinter entries(out);
    for (long long number : numbers) {
      entries.print(number, chunk, ruleBit(ruleIndex('C')));
      expected += plainEntry(number, text);
    }
  }
  EXPECT_EQ(sunk, expected);
}

// Each number as "%*lld" writes it; the room after it may be written over.
TEST(NumberStepper, WritesEachNumberOfARunAsPrintfWould) {
  for (std::size_t width : {std::size_t{0}, std::size_t{5}}) {
    NumberStepper numbers;
    std::vector<long long> run;
    for (long long number = 1; number <= 120000; ++number) run.push_back(number);
    // Then the same number again, steps with carries, a leap and a fall.
    for (long long number : {120000LL, 120999LL, 121998LL, 999999999LL, 1000000000LL, 3LL, 4LL})
      run.push_back(number);
    for (long long number : run) {
      char room[2 * NumberStepper::field];
      char* end = numbers.put(room, number, width);
      char expected[32];
      int length =
          std::snprintf(expected, sizeof expected, "%*lld", static_cast<int>(width), number);
      ASSERT_EQ(std::string(room, end), std::string(expected, static_cast<std::size_t>(length)))
          << "width " << width;
    }
  }
}

TEST(EntryPrinter, ExcerptStopsAtNulAndAtSixtyBytes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"a", "a"},
      {std::string("ab\0cd", 5), "ab"},
      {std::string("\0x", 2), ""},
      {std::string(59, 'x') + std::string(1, '\0'), std::string(59, 'x')},
      {std::string(60, 'y'), std::string(60, 'y')},
      {std::string(61, 'z'), std::string(60, 'z')},
      {std::string(100, 'q') + std::string(1, '\0'), std::string(60, 'q')},
  };
  for (const auto& [text, excerpt] : cases) {
    std::string sunk;
    {
      ReportOutput out(appendTo, &sunk);
      EntryPrinter entries(out);
      entries.print(3, Chunk{text.data(), text.size(), true, true}, ruleBit(ruleIndex('C')));
    }
    EXPECT_EQ(sunk, plainEntry(3, excerpt)) << text.size() << " bytes";
  }
}

}  // namespace

namespace {

// What a printer of `format` writes of the file's entries: those of `print`, given a
// printer, between the file's header and its total.
template <typename Print>
std::string printedFile(ReportFormat format, Print print) {
  std::string sunk;
  {
    ReportOutput out(appendTo, &sunk);
    Diagnostics notes(true);
    PrinterStorage storage;
    ReportPrinter* printer = makePrinter(format, storage, out, notes);
    printer->fileStarts("list.txt", "dir/list.txt", InputEncoding::Utf8);
    print(*printer);
    printer->total(2000);
    printer->runEnds();
    printer->~ReportPrinter();
  }
  return sunk;
}

TEST(KeptEntries, PrintsItsCopiesLaterNumberedAfterTheLinesBefore) {
  // A long line's piece, cut inside a UTF-8 character whose bytes follow in the block.
  const std::string block = std::string(60, 'a') + "\xd0\x96tail\nWord \n";
  RuleSet held = ruleBit(ruleIndex('C')) | ruleBit(ruleIndex('T'));
  for (ReportFormat format :
       {ReportFormat::report, ReportFormat::lines, ReportFormat::json, ReportFormat::github}) {
    Chunk piece{block.data(), 60, false, false};
    piece.cut.after = block.data() + 60;
    piece.cut.afterLength = 2;
    Chunk word{block.data() + 67, 5, true, true};
    std::string direct = printedFile(format, [&](ReportPrinter& printer) {
      printer.entry(1001, piece, held, EntryFacts{});
      printer.entry(1003, word, held, EntryFacts{});
      printer.notice(1004, "the text ends at a Ctrl-Z; the rest is not checked");
    });
    Diagnostics notes(true);
    std::string unused;
    ReportOutput report(appendTo, &unused);
    KeptEntries kept(report, notes, 64 * 1024);
    std::string read = block;
    piece.text = read.data();
    piece.cut.after = read.data() + 60;
    word.text = read.data() + 67;
    kept.entry(1, piece, held, EntryFacts{});
    kept.entry(3, word, held, EntryFacts{});
    kept.notice(4, "the text ends at a Ctrl-Z; the rest is not checked");
    read.assign(read.size(), '?');  // the block is read on meanwhile
    ASSERT_TRUE(kept.keptAll());
    EXPECT_EQ(printedFile(format, [&](ReportPrinter& printer) { kept.printInto(printer, 1000); }),
              direct)
        << static_cast<int>(format);
  }
}

TEST(KeptEntries, FailsItsOutputPastTheBoundAndOnWhatAPartNeverPrints) {
  Diagnostics notes(true);
  std::string text(100, 'W');
  Chunk line{text.data(), text.size(), true, true};
  std::string unused;
  ReportOutput report(appendTo, &unused);
  KeptEntries bounded(report, notes, 1024);
  int kept = 0;
  for (; kept < 100 && !bounded.out().failed(); ++kept)
    bounded.entry(kept + 1, line, ruleBit(ruleIndex('C')), EntryFacts{});
  EXPECT_FALSE(bounded.keptAll());
  EXPECT_LT(kept, 10);
  KeptEntries totalled(report, notes, 1024);
  totalled.total(5);
  EXPECT_FALSE(totalled.keptAll());
  EXPECT_TRUE(totalled.out().failed());
  // Where the entries are to go stops, as after another job's refused write.
  std::atomic<bool> refused{false};
  report.stopsWith(&refused);
  KeptEntries stopped(report, notes, 1024);
  stopped.entry(1, line, ruleBit(ruleIndex('C')), EntryFacts{});
  EXPECT_TRUE(stopped.keptAll());
  refused.store(true);
  EXPECT_TRUE(stopped.out().failed());
  EXPECT_FALSE(stopped.keptAll());
}

}  // namespace
