// The editing model the entry field and the multi-line editor share: the
// text, the selection (anchor and cursor), the limit, and the edits on them
// (replace within the limit, and the clipboard's side of cut, copy and
// paste). It knows no window: the controls draw, scroll, keep undo and
// notify their owners around it.
//
// Invariants the edits keep: 0 <= anchor, cursor <= Size(); Size() <= limit
// after any edit or SetLimit (text set directly by a control is its own to
// cut to the limit).
#ifndef PLATFORM_GUI_CONTROLS_EDIT_MODEL_H_
#define PLATFORM_GUI_CONTROLS_EDIT_MODEL_H_

#include <functional>
#include <string>
#include <string_view>

namespace gui {

// CR LF and lone CR become LF (the multi-line form of text from outside).
std::string LinesFromCrLf(std::string_view in);

class EditModel {
 public:
  // A single-line model pastes up to the first line end; a multi-line one
  // keeps its lines as LF and gives the clipboard CR LF.
  enum class Lines { kSingle, kMulti };
  // How an insertion that passes the limit is taken: refused whole, or cut
  // to what fits.
  enum class Fit { kWhole, kWhatFits };
  struct Edit {
    bool refused = false;   // nothing changed because the insertion did not fit
    bool overflow = false;  // the insertion passed the limit (refused or cut)
    bool changed = false;   // the text changed
    int inserted = 0;       // characters inserted
  };

  EditModel(int limit, Lines lines) : limit(limit), lines_(lines) {}

  std::string text;
  int limit;
  int anchor = 0;
  int cursor = 0;

  int Size() const { return static_cast<int>(text.size()); }
  int SelMin() const { return anchor < cursor ? anchor : cursor; }
  int SelMax() const { return anchor < cursor ? cursor : anchor; }
  bool HasSelection() const { return anchor != cursor; }
  std::string Selected() const { return text.substr(SelMin(), SelMax() - SelMin()); }

  // Replaces [lo, hi) (clamped to the text) with `in`, within the limit;
  // the cursor and anchor end after the insertion. `before_change` runs
  // just before the text changes (the editor remembers its undo there).
  Edit Replace(int lo, int hi, std::string in, Fit fit, const std::function<void()>& before_change = nullptr);

  // The characters that fit in place of [lo, hi) (clamped) under the limit.
  int Room(int lo, int hi) const;

  // Moves the cursor (clamped); the anchor follows unless `extend`.
  void MoveTo(int pos, bool extend);
  // Selects [anchor, cursor], clamped to the text.
  void Select(int new_anchor, int new_cursor);
  // A new limit: the text beyond it is cut and the selection kept within.
  void SetLimit(int new_limit);

  // Copy: puts the selection on the clipboard in the clipboard's line ends;
  // false when nothing is selected or the clipboard refuses.
  bool Copy() const;
  // Paste's text: the clipboard's text in the model's line form; false when
  // the clipboard holds no text.
  bool ClipboardText(std::string* out) const;

 private:
  Lines lines_;
};

}  // namespace gui

#endif  // PLATFORM_GUI_CONTROLS_EDIT_MODEL_H_
