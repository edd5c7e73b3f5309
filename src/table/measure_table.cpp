#include "table/measure_table.h"

#include <algorithm>
#include <limits>

#include "base/numbers.h"
#include "base/partition_point.h"

namespace lyraskein {

namespace {

// The most measures a song may have: an event list's positions give five
// digits, and a MIDI file is held to the same.
constexpr std::int32_t kMaxMeasure = 99999;

// Input in order, the usual case, needs no sorting. Out of order, the items
// are sorted in a copy (stable: list order stays among equals) and put back.
template <typename T, typename Less>
void SortInListOrder(BlockArray<T>& items, Less less) {
  std::vector<T> sorted(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) sorted[i] = items[i];
  std::stable_sort(sorted.begin(), sorted.end(), less);
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = sorted[i];
}

bool SameMeter(const SignatureEntry& a, const SignatureEntry& b) {
  return a.Numerator() == b.Numerator() && a.Denominator() == b.Denominator();
}

std::uint16_t PartSize(std::string_view part) {
  if (part.size() > std::numeric_limits<std::uint16_t>::max()) {
    UnexpectedFailure(Failure::kInvalidTimeSignature,
                      "a time signature of " + std::to_string(part.size()) + " bytes");
  }
  return static_cast<std::uint16_t>(part.size());
}

}  // namespace

MeasureTableBuilder::MeasureTableBuilder(bool inputKept, BlockSource& memory)
    : texts_(memory), copiedTexts_(memory), inputKept_(inputKept), memory_(&memory) {}

MeasureDataType MeasureRecords::operator[](std::size_t m) const {
  if (m == 0 || m >= size_) return {};
  const auto measure = static_cast<std::int32_t>(m);
  const std::size_t signatures = SignaturesUpTo(measure);
  MeasureDataType record{kDefaultNumerator, kDefaultDenominator, {}};
  if (signatures != 0) {
    record.Numerator = signatures_[signatures - 1].Numerator();
    record.Denominator = signatures_[signatures - 1].Denominator();
  }
  record.Lyrics = LyricArrayType(&texts_, TextsAfter(measure - 1), TextsAfter(measure));
  return record;
}

std::size_t MeasureRecords::TextsAfter(std::int32_t measure) const {
  const std::uint32_t end = BeatText::Key(measure + 1, 0);
  return PartitionPoint(texts_, texts_.size(),
                        [end](const BeatText& text) { return text.key < end; });
}

std::size_t MeasureRecords::SignaturesUpTo(std::int32_t measure) const {
  return PartitionPoint(signatures_, signatures_.size(), [measure](const SignatureEntry& entry) {
    return entry.measure <= measure;
  });
}

void MeasureTableBuilder::Add(const EventEntry& entry) {
  if (failure_) return;
  try {
    if (entry.kind == EventKind::kTimeSignature) {
      AddSignature(entry);
    } else {
      AddText(entry);
    }
  } catch (RunStop& stop) {
    failure_ = std::move(stop);
  }
}

void MeasureTableBuilder::AddSignature(const EventEntry& entry) {
  const std::int32_t measure = ParseInteger(entry.measure, entry.offset);
  std::string_view numerator, denominator;
  SplitTimeSignature(inputKept_ ? entry.value : copiedTexts_.Copy(entry.value), numerator,
                     denominator);
  const std::uint16_t numeratorSize = PartSize(numerator);
  const std::uint16_t denominatorSize = PartSize(denominator);
  const SignatureEntry signature{numerator.data(), denominator.data(), measure,     numeratorSize,
                                 denominatorSize,  entry.offset,       entry.offset};
  if (signatures_.size() != 0 && signature.measure < signatures_[signatures_.size() - 1].measure) {
    signaturesInOrder_ = false;
  }
  signatures_.push_back(signature);
}

void MeasureTableBuilder::AddText(const EventEntry& entry) {
  std::int32_t measure = ParseInteger(entry.measure, entry.offset);
  std::int32_t beat = ParseInteger(entry.beat, entry.offset);
  if (measure < 0 || measure > kMaxMeasure) {
    UnexpectedFailure(
        Failure::kMeasureOutOfRange,
        "measure \"" + std::string(entry.measure) + "\" has no place in the measure table",
        entry.offset);
  }
  if (beat < 1) {
    UnexpectedFailure(Failure::kBeatOutOfRange,
                      "beat \"" + std::string(entry.beat) + "\" is not a beat of a measure",
                      entry.offset);
  }
  highestTextMeasure_ = std::max(highestTextMeasure_, measure);
  marks_.linesAtEnd += entry.marks.lineAtEnd ? 1 : 0;
  marks_.joiningHyphens += entry.marks.joiningHyphen ? 1 : 0;
  // Counted for the measure count, but never shown: no numerator is that high.
  if (beat > kMostBeats) return;
  // An emptied value still counts for the measure count, but adds nothing to
  // its beat, unless it starts a new line there.
  std::string_view text = entry.value;
  if (entry.breakBefore != LineBreak::kNone) {
    anyLineMark_ = true;
    char* marked = copiedTexts_.Allocate(text.size() + 1);
    marked[0] = entry.breakBefore == LineBreak::kVerse ? kVerseMark : kLineMark;
    std::copy(text.begin(), text.end(), marked + 1);
    text = std::string_view(marked, text.size() + 1);
  } else {
    text = copiedTexts_.Copy(text);
  }
  if (text.empty()) return;
  const BeatText placed{BeatText::Key(measure, beat), static_cast<std::uint32_t>(text.size()),
                        text.data()};
  if (keepSyllables_) syllables_.push_back({entry.tick, placed.key, placed.size, placed.data});
  if (texts_.size() != 0) {
    BeatText& last = texts_[texts_.size() - 1];
    if (placed.key == last.key) {
      // The next syllable of the same beat, copied right after the one
      // before (as in a list in order): the joined text is already there.
      if (last.data + last.size == placed.data) {
        last.size += placed.size;
        return;
      }
      textsToJoin_ = true;
    } else if (placed.key < last.key) {
      textsInOrder_ = false;
    }
  }
  texts_.push_back(placed);
}

// Texts of one beat, now side by side in list order, become one: a lone
// text stays a view, several are copied one after the other into one block
// sized beforehand, so that it never moves under the views taken into it.
void MeasureTableBuilder::JoinTexts(MeasureTable& table) {
  if (textsInOrder_ && !textsToJoin_) return;  // every beat has one text already
  if (!textsInOrder_) {
    SortInListOrder(texts_, [](const BeatText& a, const BeatText& b) { return a.key < b.key; });
  }
  const std::size_t count = texts_.size();
  std::size_t joinedBytes = 0;
  for (std::size_t i = 1; i < count; ++i) {
    if (texts_[i].key != texts_[i - 1].key) continue;
    joinedBytes += texts_[i].size;
    // The first text of the beat, counted once.
    if (i == 1 || texts_[i - 2].key != texts_[i].key) joinedBytes += texts_[i - 1].size;
  }
  table.joinedTexts.reserve(joinedBytes);
  std::size_t kept = 0;
  for (std::size_t first = 0; first < count;) {
    std::size_t last = first + 1;
    while (last < count && texts_[last].key == texts_[first].key) ++last;
    BeatText beat = texts_[first];
    if (last - first > 1) {
      std::vector<char>& joined = table.joinedTexts;
      const std::size_t start = joined.size();
      for (std::size_t i = first; i < last; ++i) {
        const std::string_view text = texts_[i].Text();
        joined.insert(joined.end(), text.begin(), text.end());
      }
      beat.data = joined.data() + start;
      beat.size = static_cast<std::uint32_t>(joined.size() - start);
    }
    texts_[kept++] = beat;
    first = last;
  }
  texts_.Truncate(kept);
}

// Every measure takes the signature in force at it: that of the last entry on
// it, a part left empty keeping the previous measure's. The events become
// the changes in place: each change comes from at least one event, so it is
// never written over one not yet read.
void MeasureTableBuilder::FillSignatures(MeasureTable& table) {
  if (!signaturesInOrder_) {
    SortInListOrder(signatures_, [](const SignatureEntry& a, const SignatureEntry& b) {
      return a.measure < b.measure;
    });
  }
  const SignatureEntry fourFour{kDefaultNumerator.data(),
                                kDefaultDenominator.data(),
                                1,
                                static_cast<std::uint16_t>(kDefaultNumerator.size()),
                                static_cast<std::uint16_t>(kDefaultDenominator.size()),
                                kNoOffset,
                                kNoOffset};
  SignatureEntry inForce = fourFour;
  std::size_t written = 0;
  const std::size_t count = signatures_.size();
  for (std::size_t next = 0; next < count;) {
    // Only one entry is in force at measure 1, its own or else the last one
    // before it; measure 1 has no previous measure, so a part that entry
    // leaves empty is "4", never a part of an earlier entry.
    const std::int32_t measure = std::max(signatures_[next].measure, 1);
    if (measure > table.measureCount) break;
    std::size_t last = next;
    while (last + 1 < count && std::max(signatures_[last + 1].measure, 1) == measure) ++last;
    const SignatureEntry event = signatures_[last];
    next = last + 1;
    SignatureEntry meter = inForce;
    meter.measure = measure;
    if (event.numeratorSize != 0) {
      meter.numerator = event.numerator;
      meter.numeratorSize = event.numeratorSize;
      meter.numeratorOffset = event.numeratorOffset;
    }
    if (event.denominatorSize != 0) {
      meter.denominator = event.denominator;
      meter.denominatorSize = event.denominatorSize;
      meter.denominatorOffset = event.denominatorOffset;
    }
    if (SameMeter(meter, inForce)) continue;
    inForce = meter;
    signatures_[written++] = meter;
  }
  signatures_.Truncate(written);
  table.MeasureData.signatures_ = std::move(signatures_);
}

MeasureTable MeasureTableBuilder::Finish(std::int32_t measureCount) {
  if (failure_) throw *failure_;
  MeasureTable table;
  table.measureCount = measureCount;
  if (highestTextMeasure_ >= 0) table.measureCount = std::max(measureCount, highestTextMeasure_);
  if (table.measureCount > kMaxMeasure) {
    UnexpectedFailure(Failure::kMeasureOutOfRange,
                      "measure " + std::to_string(table.measureCount) + " is beyond the table");
  }
  JoinTexts(table);
  FillSignatures(table);
  table.MeasureData.size_ = static_cast<std::size_t>(std::max(table.measureCount, 0)) + 1;
  table.MeasureData.texts_ = std::move(texts_);
  table.copiedTexts = std::move(copiedTexts_);
  table.anyLineMark = anyLineMark_;
  table.marks = marks_;
  if (!textsInOrder_) {
    SortInListOrder(syllables_,
                    [](const TimedSyllable& a, const TimedSyllable& b) { return a.key < b.key; });
  }
  table.syllables = std::move(syllables_);
  return table;
}

void SplitTimeSignature(std::string_view value, std::string_view& numerator,
                        std::string_view& denominator) {
  std::size_t slash = value.find('/');
  numerator = slash == std::string_view::npos ? std::string_view() : value.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? value : value.substr(slash + 1);
  denominator = rest.substr(0, rest.find(' '));
}

}  // namespace lyraskein
