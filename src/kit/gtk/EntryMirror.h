#pragma once
// The GTK entries one window shows over its visible rich edits, in the window's child layer
// (GtkChildLayer.h): after each paint the window's thread reads the rich edits (Read), and the
// display thread makes, places and styles their entries (Apply). What the player types (input
// methods included) is copied back into the rich edit on the window's thread, with
// "textchanged", so windows read the text as before.
//
// Threading: Read runs on the window's thread; Apply, DestroyEntries and Widgets on the display
// thread, asserted. The texts the kit and the entries last agreed on are shared by both, guarded
// by their own mutex.

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/FontInfo.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {
class RichEdit;
}  // namespace orrin::kit

namespace orrin::kit::gtk {

// A rich edit as its entry shows it, read on the window's thread after a paint.
struct EntryState {
  const RichEdit* key = nullptr;  // identifies the control; only compared, never followed off its thread
  RECT rect{};
  std::wstring text;
  bool pushText = false;  // the window changed the text itself: the entry takes it over
  std::wstring hint;
  int limit = 0;
  bool password = false;
  wchar_t mask = L'*';
  bool wantTab = false;
  bool readOnly = false;
  bool focused = false;
  uint32_t background = 0xFFFFFF;
  uint32_t textColor = 0x000000;
  RECT padding{};  // the field's text padding, so typed text starts where the kit draws it
  FontInfo font;
};

// Puts into `layer` (realized) an entry styled as the mirror styles one in `font`, with a sample of
// Chinese and Latin text laid out: GTK loads the entry's theme, input method and cursor and the
// font's faces in its own text path, which the mirror's first entries then find ready. Display
// thread only.
void WarmEntry(GtkWidget* layer, const FontInfo& font);

// What each rich edit's text was when the kit and its entry last agreed (the window thread's view).
struct AgreedTexts;

class EntryMirror {
 public:
  explicit EntryMirror(HWND window);
  ~EntryMirror();
  EntryMirror(const EntryMirror&) = delete;
  EntryMirror& operator=(const EntryMirror&) = delete;

  // The window's visible rich edits as their entries should show them. The window's thread.
  [[nodiscard]] std::vector<EntryState> Read();
  // Makes, updates and removes the entries in `layer` so that they show `states`. The display thread.
  void Apply(GtkWidget* layer, const std::vector<EntryState>& states);
  // Destroys every entry (the window's peer is going). The display thread.
  void DestroyEntries();
  // The entries now shown, by rich edit. The display thread.
  [[nodiscard]] const std::map<const RichEdit*, GtkWidget*>& Widgets() const;

 private:
  struct Link;
  static void OnChanged(GtkEditable* editable, gpointer data);
  static gboolean OnFocusIn(GtkWidget* widget, GdkEvent* event, gpointer data);
  static void OnActivate(GtkEntry* entry, gpointer data);
  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data);

  GtkWidget* MakeEntry(GtkWidget* layer, const EntryState& state);
  void SetText(GtkWidget* entry, const std::wstring& text);

  const HWND hwnd_;
  std::shared_ptr<AgreedTexts> agreed_;  // shared with the copies back that are still queued

  // Display thread only.
  std::map<const RichEdit*, GtkWidget*> entries_;
  bool settingText_ = false;            // an entry's text is being set from the kit: no copy back
  const RichEdit* kitFocus_ = nullptr;  // the field the kit had focused at the last sync
};

}  // namespace orrin::kit::gtk
