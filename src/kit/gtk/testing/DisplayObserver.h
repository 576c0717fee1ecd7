#pragma once
// What the display tests read of the display backend: the message boxes it shows (and answering
// them as the player would), the entries over rich edits, the windows' frames and what the X
// server shows of them. For programs linked with the backend itself (the display tests); never
// part of the display module.
//
// Threading: any thread but the display's (each call waits for the display thread).

#include <string>
#include <vector>

#include "kit/WindowTypes.h"
#include "kit/gtk/CairoPainter.h"
#include "kit/gtk/MessageBoxes.h"

namespace orrin::kit::gtk {

class GtkBackend;

// A GTK entry over a rich edit, as the display shows it.
struct ShownEntry {
  RECT rect{};  // client coordinates of its window
  std::wstring text;
  std::wstring hint;
  int maxLength = 0;  // 0: no limit
  bool masked = false;
  wchar_t mask = 0;
  bool editable = true;
  bool wantsTab = false;
  bool visible = false;
};

// The active backend as the display backend; null while another one is active.
[[nodiscard]] GtkBackend* ActiveGtkBackend();

class DisplayObserver {
 public:
  explicit DisplayObserver(GtkBackend& backend) : backend_(backend) {}

  // The message boxes open now, oldest first.
  [[nodiscard]] std::vector<OpenMessageBox> OpenMessageBoxes() const;
  // Answers the oldest open message box as if its button `answer` (IDOK, IDCANCEL, ...) was
  // pressed. False when no box is open.
  bool AnswerMessageBox(int answer) const;
  // The oldest open message box as the X server shows it; null when none is on the screen yet.
  [[nodiscard]] SurfacePtr CaptureMessageBox() const;
  // The entries over `window`'s rich edits, in no particular order.
  [[nodiscard]] std::vector<ShownEntry> EntriesOf(HWND window) const;
  // The window as it was last drawn (its client area); null when it has not been drawn.
  [[nodiscard]] SurfacePtr LastFrame(HWND window) const;
  // Whether the window's peer is mapped on the screen.
  [[nodiscard]] bool IsOnScreen(HWND window) const;
  // The window as the X server shows it; null without a shown peer.
  [[nodiscard]] SurfacePtr CaptureFromScreen(HWND window) const;

 private:
  GtkBackend& backend_;
};

}  // namespace orrin::kit::gtk
