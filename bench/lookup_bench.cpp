// Name lookup cost: 10,000 lookups over 5,000 contacts, as the call history asks when it lists
// its calls. Compares the plain scan of both lists with the store's suffix index (rebuilt inside
// every timed run, as after a change of the phonebook), and prints "ratio: N" (scan time over
// index time, the index's build included) last.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PhoneBookStore.h"
#include "RecordingReporter.h"

namespace {

constexpr int kContacts = 5000;
constexpr int kCardContacts = 250;  // of the 5,000, these are on the card
constexpr int kLookups = 10000;

std::string Digits(std::mt19937& random, int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

// A store of 5,000 contacts read from a PhoneBook.dat in a folder of its own, and the numbers
// looked up: half are numbers of its contacts (whole, or without the leading 0 as a caller's
// number may come), half are numbers nobody has, which the scan must take to the end.
struct Fixture {
  Fixture() {
    std::string templ = (std::filesystem::temp_directory_path() / "bench-lookup-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    folder = templ;

    std::mt19937 random(5000);
    std::vector<std::string> records;
    std::vector<std::string> known;
    for (int i = 0; i < kContacts - kCardContacts; ++i) {
      orvik::PhoneBookEntry entry{"Contact " + std::to_string(i), "0812" + Digits(random, 7),
                                  i % 2 ? "021" + Digits(random, 7) : "", i % 3 ? "" : "031" + Digits(random, 7),
                                  "Jl. Merdeka " + std::to_string(i), ""};
      known.push_back(entry.mobile);
      records.push_back(orvik::JoinEntry(entry));
    }
    if (!orvik::SaveRecords(folder + "/PhoneBook.dat", records).ok()) std::abort();
    store = std::make_unique<orvik::PhoneBookStore>(folder);
    if (store->Load() != orvik::RecordLoad::Status::Loaded) std::abort();

    std::vector<orvik::CardEntry> card;
    for (int i = 0; i < kCardContacts; ++i) {
      card.push_back({"Card " + std::to_string(i), "0813" + Digits(random, 7), std::to_string(i + 1)});
      known.push_back(card.back().number);
    }
    store->SetCardEntries(card);

    for (int i = 0; i < kLookups; ++i) {
      const std::string& number = known[random() % known.size()];
      switch (i % 4) {
        case 0: numbers.push_back(number); break;
        case 1: numbers.push_back(number.substr(1)); break;
        default: numbers.push_back("0899" + Digits(random, 7)); break;
      }
    }
  }
  ~Fixture() { std::filesystem::remove_all(folder); }

  std::string folder;
  std::unique_ptr<orvik::PhoneBookStore> store;
  std::vector<std::string> numbers;
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

void BM_Scan(benchmark::State& state) {
  Fixture& data = Data();
  for (auto _ : state) {
    std::size_t unknown = 0;
    for (const std::string& number : data.numbers) {
      unknown += orvik::LookupNameByScan(data.store->Contacts(), data.store->CardEntries(), number) ==
                 orvik::kUnknownName;
    }
    benchmark::DoNotOptimize(unknown);
  }
}

void BM_Index(benchmark::State& state) {
  Fixture& data = Data();
  const std::vector<orvik::CardEntry> card = data.store->CardEntries();
  for (auto _ : state) {
    data.store->SetCardEntries(card);  // the index is built again inside the timed run
    std::size_t unknown = 0;
    for (const std::string& number : data.numbers) unknown += data.store->LookupName(number) == orvik::kUnknownName;
    benchmark::DoNotOptimize(unknown);
  }
}

// The lookups alone, on an index built before: the Detail page refilled with no change between.
void BM_IndexBuilt(benchmark::State& state) {
  Fixture& data = Data();
  data.store->LookupName("0");
  for (auto _ : state) {
    std::size_t unknown = 0;
    for (const std::string& number : data.numbers) unknown += data.store->LookupName(number) == orvik::kUnknownName;
    benchmark::DoNotOptimize(unknown);
  }
}

// The same answers from both, so the ratio compares like with like.
bool SameAnswers() {
  Fixture& data = Data();
  for (const std::string& number : data.numbers) {
    if (data.store->LookupName(number) !=
        orvik::LookupNameByScan(data.store->Contacts(), data.store->CardEntries(), number)) {
      std::fprintf(stderr, "different answers for %s\n", number.c_str());
      return false;
    }
  }
  return true;
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Index)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexBuilt)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SameAnswers()) return 1;
  orvik::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto naive = reporter.times.find("BM_Scan");
  const auto ours = reporter.times.find("BM_Index");
  if (naive == reporter.times.end() || ours == reporter.times.end() || ours->second <= 0) {
    std::puts("ratio: unavailable (run both benchmarks)");
    return 1;
  }
  const auto built = reporter.times.find("BM_IndexBuilt");
  if (built != reporter.times.end() && built->second > 0) {
    std::printf("ratio with the index built before: %.0f\n", naive->second / built->second);
  }
  std::printf("ratio: %.0f\n", naive->second / ours->second);
  return 0;
}
