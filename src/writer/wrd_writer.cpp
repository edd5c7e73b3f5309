#include "writer/wrd_writer.h"

#include <algorithm>
#include <optional>

#include "base/encodings.h"
#include "base/numbers.h"
#include "writer/script_lines.h"

namespace lyraskein {

namespace {

// Words stand on rows 1 to 24: a waiting text line moves the cursor to the
// row below it, and a new line printed on the last row scrolls the screen.
constexpr std::int64_t kLastScreenLine = kScreenRows - 1;
constexpr std::int64_t kScreenReserve = 78;

// A beat's text split where the song's own layout starts a new line: the
// part before the first mark, then each mark with the part after it.
struct TextPart {
  LineBreak breakBefore;
  std::string_view text;
};

template <typename Visit>
void ForEachPart(std::string_view text, Visit visit) {
  LineBreak breakBefore = LineBreak::kNone;
  for (;;) {
    const std::size_t mark = text.find_first_of(kLineMarks);
    visit(TextPart{breakBefore, text.substr(0, mark)});
    if (mark == std::string_view::npos) return;
    breakBefore = text[mark] == kVerseMark ? LineBreak::kVerse : LineBreak::kLine;
    text.remove_prefix(mark + 1);
  }
}

// The columns a beat text takes, less the marks of the layout; a table
// without `anyLineMark` has none to look for.
std::int64_t ShownWidth(Encoding encoding, std::string_view text, bool anyLineMark) {
  std::int64_t width = DisplayWidth(encoding, text);
  if (anyLineMark && HasLineMark(text)) {
    width -= std::count(text.begin(), text.end(), kLineMark) +
             std::count(text.begin(), text.end(), kVerseMark);
  }
  return width;
}

// Where the next text goes on the screen, and how the song's marks and the
// width rule move it: the writer's, and a copy of it to see what a beat's
// lines will do before they are written.
struct ScreenCursor {
  // Whether `kind` starts a new line here: never where the line is still empty.
  bool StartsLine(LineBreak kind) const { return kind != LineBreak::kNone && column > 1; }
  // Down to the next line (past an empty one for a verse); false where the
  // screen has no room for it, and the caller must start a new page.
  bool Break(LineBreak kind) {
    line += kind == LineBreak::kVerse ? 2 : 1;
    column = 1;
    return line <= kLastScreenLine;
  }
  void NewPage() {
    line = 1;
    column = 1;
  }

  std::int64_t line = 1;
  std::int64_t column = 1;
};

// The texts after a beat, looked up only when the writer needs them: the
// next one, and for the hyphen it may take, the one after that.
class TextsAfter {
 public:
  TextsAfter(const NextLyricFinder& finder, std::int32_t measure, std::int32_t beat)
      : finder_(finder), measure_(measure), beat_(beat) {}

  std::string_view Next() const {
    if (!next_) next_ = finder_.FindNext(measure_, beat_);
    return next_->text;
  }
  std::string_view AfterNext() const {
    if (Next().empty()) return {};
    return finder_.FindNextLyric(next_->measure, next_->beat);
  }

 private:
  const NextLyricFinder& finder_;
  const std::int32_t measure_;
  const std::int32_t beat_;
  mutable std::optional<NextLyricFinder::Found> next_;
};

// The plain script, the words beat by beat (the karaoke display has a
// writer of its own, karaoke_writer).
class PlainScriptWriter {
 public:
  PlainScriptWriter(const MeasureTable& table, std::int64_t maxLyricWidth, bool noHyphen,
                    Encoding encoding, ScriptSink& sink)
      : table_(table),
        noHyphen_(noHyphen),
        encoding_(encoding),
        wrapLimit_(kScreenReserve - maxLyricWidth),
        widestText_(WidestText()),
        out_(sink) {}

  // One walk through the measures, the table's texts and its changes of
  // meter side by side: no look-up per measure or beat.
  void Write() {
    CheckDenominators(table_);
    const BeatCounts beats(table_);
    const NextLyricFinder finder(table_, beats);
    const BlockArray<BeatText>& texts = table_.MeasureData.Texts();
    const BlockArray<SignatureEntry>& changes = table_.MeasureData.Signatures();
    std::size_t text = table_.MeasureData.TextsAfter(0);
    std::size_t changesInForce = 0;
    std::string_view denominator = kDefaultDenominator;
    for (std::int32_t m = 1; m <= table_.measureCount; ++m) {
      const bool changed = changesInForce < changes.size() && changes[changesInForce].measure == m;
      if (changed) ++changesInForce;
      // The first measure always announces its mode; later ones on a change.
      const std::string_view previous = denominator;
      if (changesInForce != 0) denominator = changes[changesInForce - 1].Denominator();
      if (m == 1 || denominator != previous) WriteMode(ParseInteger(denominator));
      const std::int32_t beatCount = beats.OfChanges(changesInForce);
      for (std::int32_t k = 1; k <= beatCount; ++k) {
        const std::uint32_t key = BeatText::Key(m, k);
        while (text < texts.size() && texts[text].key < key) ++text;
        const std::string_view lyric =
            text < texts.size() && texts[text].key == key ? texts[text].Text() : std::string_view();
        WriteBeat(lyric, TextsAfter(finder, m, k));
      }
    }
    out_.Flush();
  }

 private:
  // Without the ";" of a mode line every word of the song showed a beat
  // late (and a beat later at each change of denominator).
  void WriteMode(std::int32_t denominator) { AppendModeLine(out_, ModeNumber(denominator)); }

  void WriteBeat(std::string_view text, const TextsAfter& after) {
    if (!table_.anyLineMark || !HasLineMark(text)) {
      Locate();
      WriteLastPart(text, after);
    } else {
      WriteLaidOutBeat(text, after);
    }
  }

  // A beat whose text starts new lines of its own: each part goes to its
  // place, and the parts before the last end their lines in ";" so that the
  // player shows them all on the same beat.
  void WriteLaidOutBeat(std::string_view text, const TextsAfter& after) {
    // A page started inside the beat would clear its first words on the very
    // step that shows them: the page starts before the beat instead.
    if (PagesAfterShowing(text)) NewPage();
    bool located = false;
    std::string_view shown;  // the part written last, its line not yet ended
    ForEachPart(text, [&](const TextPart& part) {
      if (cursor_.StartsLine(part.breakBefore)) {
        if (located) WriteTextLines(shown, EndingBeforeMore(shown), true);
        shown = {};
        located = false;
        Break(part.breakBefore);
      }
      if (part.text.empty()) return;
      if (located) {
        WriteTextLines(shown, EndingBeforeMore(shown), true);
      } else {
        Locate();
        located = true;
      }
      shown = part.text;
      cursor_.column += Width(part.text);
    });
    if (!located) Locate();
    cursor_.column -= Width(shown);
    WriteLastPart(shown, after);
  }

  // The last text line of a beat, with the width rule: past the wrap limit
  // the next beat goes to a new line, and a word broken there takes a hyphen.
  // The next texts matter only near the edge or for a hyphen, so they are
  // looked up only then, and once.
  void WriteLastPart(std::string_view text, const TextsAfter& after) {
    cursor_.column += Width(text);
    const bool breaks = cursor_.column > wrapLimit_ || NextPassesTheEdge(after);
    // A text that fills its line from column 1 to 79 has no room for the
    // hyphen: column 80 would keep it past the next page. (One wider than a
    // line runs on where the terminal carries it, hyphen and all.)
    if (breaks && cursor_.column != kScreenColumns && TakesHyphen(text, after.Next())) {
      WriteTextLines(text, "-", false);
    } else {
      WriteTextLines(text, EndingBeforeMore(text), false);
    }
    if (breaks) Break(LineBreak::kLine);
  }

  // Whether a word broken after `text`, before `next`, takes a hyphen.
  bool TakesHyphen(std::string_view text, std::string_view next) const {
    return !noHyphen_ && EndsWithLetter(encoding_, text) && StartsWithLetter(encoding_, next);
  }

  // Whether the next text, placed where the line now ends, would reach column
  // 80 or run past it, itself or with the hyphen it takes. The terminal would
  // carry the rest onto the line below, and the beats after it would be
  // written over those words; column 80 itself is never cleared on a new
  // page. (Only texts on beat 1 widen the reserve, so a long text later in a
  // measure can get there.) A text that ends in column 79 always ends its
  // line, so it takes a hyphen wherever the word goes on after it. A text
  // too wide for any line is left where it is.
  bool NextPassesTheEdge(const TextsAfter& after) const {
    if (cursor_.column + widestText_ <= kLastWordColumn) return false;
    const std::string_view next = after.Next();
    const std::size_t mark = next.find_first_of(kLineMarks);
    const std::int64_t end = cursor_.column - 1 + Width(next.substr(0, mark));
    if (Width(next.substr(0, mark)) > kScreenColumns) return false;
    if (end > kLastWordColumn) return true;
    return end == kLastWordColumn && cursor_.column > 1 && mark == std::string_view::npos &&
           TakesHyphen(next, after.AfterNext());
  }

  // The most columns a text of the table can take: a bound that spares the
  // look-up of the next text wherever no text could reach the edge.
  std::int64_t WidestText() const {
    const BlockArray<BeatText>& texts = table_.MeasureData.Texts();
    std::int64_t widest = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      widest = std::max(widest, Width(texts[i].Text()));
    }
    return widest;
  }

  void WriteTextLines(std::string_view text, std::string_view ending, bool continued) {
    AppendTextLines(out_, encoding_, text, ending, continued);
  }

  void Locate() { AppendLocateLine(out_, cursor_.line, cursor_.column); }

  // A new line, or a new line after an empty one; a new page when the
  // screen has no room for it.
  void Break(LineBreak kind) {
    if (!cursor_.Break(kind)) NewPage();
  }

  // A full screen starts a new page, cleared: TiMidity++ does not carry out
  // @SCROLL at all, and other players scroll only lines 1 to 5 with the old
  // scroll line, so the words after a full screen were written over line 24
  // again and again.
  void NewPage() {
    AppendClearLine(out_, 1, kScreenRows);
    cursor_.NewPage();
  }

  // Whether the lines `text` starts would pass the last screen line after
  // some of it is shown, were it laid out from where the screen is now: the
  // writer's own moves, made on a copy of its cursor.
  bool PagesAfterShowing(std::string_view text) const {
    ScreenCursor cursor = cursor_;
    bool shown = false;
    bool pages = false;
    ForEachPart(text, [&](const TextPart& part) {
      if (cursor.StartsLine(part.breakBefore) && !cursor.Break(part.breakBefore)) {
        pages = pages || shown;
        cursor.NewPage();
      }
      cursor.column += Width(part.text);
      shown = shown || !part.text.empty();
    });
    return pages;
  }

  std::int64_t Width(std::string_view text) const { return DisplayWidth(encoding_, text); }

  const MeasureTable& table_;
  const bool noHyphen_;
  const Encoding encoding_;
  const std::int64_t wrapLimit_;
  const std::int64_t widestText_;
  ScriptBuffer out_;
  ScreenCursor cursor_;
};

}  // namespace

std::int64_t ComputeMaxLyricWidth(const MeasureTable& table, Encoding encoding) {
  const BlockArray<BeatText>& texts = table.MeasureData.Texts();
  std::int64_t width = 0;
  for (std::size_t i = table.MeasureData.TextsAfter(0); i < texts.size(); ++i) {
    if (texts[i].Beat() == 1) {
      width = std::max(width, ShownWidth(encoding, texts[i].Text(), table.anyLineMark));
    }
  }
  return width;
}

void WriteWrdScript(const MeasureTable& table, std::int64_t maxLyricWidth, bool noHyphen,
                    Encoding encoding, ScriptSink& sink) {
  PlainScriptWriter(table, maxLyricWidth, noHyphen, encoding, sink).Write();
}

}  // namespace lyraskein
