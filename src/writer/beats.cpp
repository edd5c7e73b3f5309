#include "writer/beats.h"

#include <algorithm>
#include <string>

#include "base/numbers.h"
#include "base/partition_point.h"
#include "base/stop.h"

namespace lyraskein {

void CheckDenominators(const MeasureTable& table) {
  const BlockArray<SignatureEntry>& changes = table.MeasureData.Signatures();
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (ParseInteger(changes[i].Denominator(), changes[i].denominatorOffset) == 0) {
      UnexpectedFailure(Failure::kDivisionByZero, "Division by zero", changes[i].denominatorOffset);
    }
  }
}

BeatCounts::BeatCounts(const MeasureTable& table) : table_(table) {
  const BlockArray<SignatureEntry>& changes = table.MeasureData.Signatures();
  beats_.reserve(changes.size() + 1);
  beats_.push_back(ParseInteger(kDefaultNumerator));
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::string_view numerator = changes[i].Numerator();
    const std::int32_t n = ParseInteger(numerator, changes[i].numeratorOffset);
    if (n > kMostBeats) {
      UnexpectedFailure(
          Failure::kNumeratorOutOfRange,
          std::string("\"").append(numerator).append("\" beats exceed the 255 a measure can have"),
          changes[i].numeratorOffset);
    }
    beats_.push_back(n);
  }
}

NextLyricFinder::Found NextLyricFinder::At(std::size_t i) const {
  const BeatText& text = table_.MeasureData.Texts()[i];
  return Found{text.Text(), text.Measure(), text.Beat()};
}

std::size_t NextLyricFinder::FirstReadText(std::size_t from) const {
  if (searchedFrom_ <= from && from <= found_) return found_;
  const BlockArray<BeatText>& texts = table_.MeasureData.Texts();
  std::size_t i = from;
  // A measure's texts are in beat order: past its first, none is read if
  // that one is not.
  while (i < texts.size() &&
         texts[i].Beat() > std::max<std::int32_t>(1, beats_.At(texts[i].Measure()))) {
    ++i;
  }
  searchedFrom_ = from;
  found_ = i;
  return i;
}

NextLyricFinder::Found NextLyricFinder::FindNext(std::int32_t m, std::int64_t k) const {
  if (m < 1 || m > table_.measureCount) return {};
  const BlockArray<BeatText>& texts = table_.MeasureData.Texts();
  const std::int32_t beatCount = beats_.At(m);
  if (k < beatCount) {
    // The measure's own later beats, up to its numerator.
    const std::uint32_t after = BeatText::Key(m, static_cast<std::int32_t>(k) + 1);
    const std::size_t i = PartitionPoint(
        texts, texts.size(), [after](const BeatText& text) { return text.key < after; });
    if (i < texts.size() && texts[i].Measure() == m && texts[i].Beat() <= beatCount) {
      return At(i);
    }
  }
  const std::size_t next = FirstReadText(table_.MeasureData.TextsAfter(m));
  return next < texts.size() ? At(next) : Found{};
}

}  // namespace lyraskein
