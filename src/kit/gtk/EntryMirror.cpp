/*
 * Keeps a GTK entry over each visible rich edit of one kit window and copies typing back into the
 * control. Read, on the window thread, snapshots the rich edits into EntryState values and flags
 * the texts the window changed itself. Apply, on the display thread, then creates, moves, styles
 * and destroys entries to match. Entry signals post typing, focus, Enter and Escape back to the
 * window thread, where the control is found again by its address. The shared AgreedTexts map tells
 * text the window set apart from text the player typed, and settingText_ stops the kit's own text
 * from echoing back.
 */
#include "kit/gtk/EntryMirror.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/Mutex.h"
#include "base/Text.h"
#include "kit/MessageApi.h"
#include "kit/PaintManager.h"
#include "kit/RichEdit.h"
#include "kit/WindowApi.h"
#include "kit/WindowMessages.h"
#include "kit/gtk/GtkDisplay.h"

namespace orrin::kit::gtk {

// Keyed by control address and rebuilt by every Read from the controls it found; the copy-back
// task posted by OnChanged also writes it, on the same window thread.
struct AgreedTexts {
  platform::Mutex mutex;
  std::map<const RichEdit*, std::wstring> texts ORRIN_GUARDED_BY(mutex);
};

// What an entry's signal handlers need; owned by the entry, so it lives exactly as long as the
// handlers can run.
struct EntryMirror::Link {
  HWND hwnd;
  const RichEdit* key;
  EntryMirror* mirror;
};

namespace {

std::string Utf8(std::wstring_view text) { return base::WideToUtf8(text); }
std::wstring Wide(const char* text) { return base::Utf8ToWide(text != nullptr ? text : ""); }

// Runs on the window's thread: the control behind `key`, if it is still in the window's tree.
RichEdit* FindRichEdit(HWND hwnd, const RichEdit* key) {
  // The key is never dereferenced, only compared with each control's address, so a control already
  // gone from the tree is not found and the caller drops its work.
  PaintManager* manager = GetWindowPaintManager(hwnd);
  if (manager == nullptr || manager->GetRoot() == nullptr) {
    return nullptr;
  }
  RichEdit* found = nullptr;
  manager->GetRoot()->ForEach([&](Control& control) {
    if (&control == key) {
      found = AsRichEdit(control);
    }
  });
  return found;
}

std::string ColorCss(uint32_t rgb) {
  char text[16];
  // Only the low 24 bits are printed, as six hex digits: 0x12FF8800 gives "#ff8800", which fits
  // the 16-byte buffer with room to spare.
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
  return text;
}

void StyleEntry(GtkWidget* entry, const EntryState& state) {
  // Each entry gets one provider, made on its first styling and kept in its object data so it is
  // unreffed when the entry is finalized.
  auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(entry), "orrin-css"));
  if (provider == nullptr) {
    provider = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(entry), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data_full(G_OBJECT(entry), "orrin-css", provider, g_object_unref);
  }
  std::string family = Utf8(state.font.name);
  // The skin's face comes first, quoted, then the fallbacks: "Arial" gives "Arial", "Noto Sans CJK
  // SC", sans-serif, and an empty name leaves only the fallbacks.
  family = (family.empty() ? std::string() : "\"" + family + "\", ") + "\"Noto Sans CJK SC\", sans-serif";
  // CSS padding runs top, right, bottom, left, so only the side paddings apply, each clamped at 0:
  // left 4 and right -2 give "padding: 0 0px 0 4px". The font size is at least 1px.
  const std::string css =
      "entry { border: none; box-shadow: none; outline: none; border-radius: 0; min-height: 0; "
      "padding: 0 " +
      std::to_string(std::max(state.padding.right, 0)) + "px 0 " + std::to_string(std::max(state.padding.left, 0)) +
      "px; margin: 0; background: " + ColorCss(state.background) +
      "; background-image: none; color: " + ColorCss(state.textColor) + "; font-family: " + family +
      "; font-size: " + std::to_string(std::max(state.font.size, 1)) + "px; }";
  // Loading the style again restyles the entry and lays it out anew: only a change is loaded, not
  // every paint's same style.
  const auto* loaded = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "orrin-css-text"));
  if (loaded != nullptr && css == loaded) {
    return;
  }
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  // Keeps a copy of the loaded text for the comparison above; the previous copy is freed with
  // g_free when it is replaced.
  g_object_set_data_full(G_OBJECT(entry), "orrin-css-text", g_strdup(css.c_str()), g_free);
}

// Window thread: `edit` as its entry should show it.
EntryState StateOf(RichEdit& edit, const PaintManager& manager) {
  EntryState state;
  state.key = &edit;
  state.rect = edit.GetPos();
  state.padding = edit.GetTextPadding();
  state.text = edit.GetText();
  state.hint = edit.GetHintText();
  state.limit = edit.GetLimitText();
  state.password = edit.IsPasswordMode();
  state.mask = edit.GetPasswordChar();
  state.wantTab = edit.IsWantTab();
  state.readOnly = edit.IsReadOnly() || !edit.IsEnabled();
  state.focused = edit.IsFocused();
  const CharFormat& format = edit.GetDefaultCharFormat();
  state.background = format.backColor.value_or(0xFFFFFF);
  // Defaults are a white background and the control's text color masked to 24 bits. The default
  // char format's colors, face and size override these and the manager's font for edit.GetFont();
  // the manager's default font is used when that index has none.
  state.textColor = format.textColor.value_or(edit.GetTextColor() & 0xFFFFFFu);
  const FontInfo* font = manager.GetFontInfo(edit.GetFont());
  state.font = font != nullptr ? *font : manager.GetDefaultFont();
  if (format.faceName) {
    state.font.name = *format.faceName;
  }
  if (format.size) {
    state.font.size = *format.size;
  }
  return state;
}

}  // namespace

// agreed_ is shared so that copy-back tasks still queued on the window thread keep the map alive
// by themselves.
EntryMirror::EntryMirror(HWND window) : hwnd_(window), agreed_(std::make_shared<AgreedTexts>()) {}

EntryMirror::~EntryMirror() = default;

// --- the entries' signals: GTK runs them on the display thread --------------------------------

void EntryMirror::OnChanged(GtkEditable* editable, gpointer data) {
  auto* link = static_cast<Link*>(data);
  // SetText raises this flag around gtk_entry_set_text, whose change signal fires during the call;
  // without it, the kit's own text would come back as if typed.
  if (link->mirror->settingText_) {
    return;
  }
  std::wstring text = Wide(gtk_entry_get_text(GTK_ENTRY(editable)));
  // hwnd and key are copied into the task, not read through the Link later, because the Link is
  // freed with its entry, which can be destroyed before the task runs.
  const HWND hwnd = link->hwnd;
  const RichEdit* key = link->key;
  (void)PostTaskToWindowThread(hwnd, [hwnd, key, agreed = link->mirror->agreed_, text = std::move(text)] {
    RichEdit* edit = FindRichEdit(hwnd, key);
    if (edit == nullptr) {
      return;
    }
    {
      platform::MutexLock lock(agreed->mutex);
      // Recording the text as agreed lets the next Read find no difference and leave pushText
      // false, so the entry is not set again to what it already shows.
      agreed->texts[key] = text;
    }
    edit->TakeEntryText(text);
  });
}

gboolean EntryMirror::OnFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
  auto* link = static_cast<Link*>(data);
  const HWND hwnd = link->hwnd;
  const RichEdit* key = link->key;
  (void)PostTaskToWindowThread(hwnd, [hwnd, key] {
    if (RichEdit* edit = FindRichEdit(hwnd, key); edit != nullptr && edit->GetManager() != nullptr) {
      edit->GetManager()->SetFocus(edit);
    }
  });
  return FALSE;
}

void EntryMirror::OnActivate(GtkEntry*, gpointer data) {
  auto* link = static_cast<Link*>(data);
  // Enter in a field: the window's own handling of the key (a login window logs in).
  PostMessageW(link->hwnd, WM_CHAR, L'\r', 0);
}

gboolean EntryMirror::OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* link = static_cast<Link*>(data);
  // Apply marks the fields that want Tab. In those, Tab inserts a tab at the cursor, position ends
  // past it, and TRUE keeps GTK from moving focus.
  if (event->keyval == GDK_KEY_Tab && g_object_get_data(G_OBJECT(widget), "orrin-want-tab") != nullptr) {
    gint position = gtk_editable_get_position(GTK_EDITABLE(widget));
    gtk_editable_insert_text(GTK_EDITABLE(widget), "\t", 1, &position);
    gtk_editable_set_position(GTK_EDITABLE(widget), position);
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Escape) {
    PostMessageW(link->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    return TRUE;
  }
  return FALSE;
}

// --- window thread -----------------------------------------------------------------------------

std::vector<EntryState> EntryMirror::Read() {
  std::vector<EntryState> states;
  PaintManager* manager = GetWindowPaintManager(hwnd_);
  if (manager == nullptr || manager->GetRoot() == nullptr) {
    return states;
  }
  manager->GetRoot()->ForEach([&](Control& control) {
    auto* edit = AsRichEdit(control);
    // Hidden fields and fields with an empty area get no state, so they lose their entry in the
    // next Apply.
    if (edit == nullptr || !edit->IsVisible() || IsEmpty(edit->GetPos())) {
      return;
    }
    states.push_back(StateOf(*edit, *manager));
  });
  platform::MutexLock lock(agreed_->mutex);
  std::map<const RichEdit*, std::wstring> agreed;
  for (EntryState& state : states) {
    auto it = agreed_->texts.find(state.key);
    // pushText is true for a field with no agreed text yet, or when the window changed the text:
    // agreed "ab" against kit text "abc" pushes "abc".
    state.pushText = it == agreed_->texts.end() || it->second != state.text;
    agreed[state.key] = state.text;
  }
  agreed_->texts = std::move(agreed);
  return states;
}

// --- display thread ----------------------------------------------------------------------------

void EntryMirror::SetText(GtkWidget* entry, const std::wstring& text) {
  settingText_ = true;
  gtk_entry_set_text(GTK_ENTRY(entry), Utf8(text).c_str());
  settingText_ = false;
}

void WarmEntry(GtkWidget* layer, const FontInfo& font) {
  GtkDisplay::CheckDisplayThread("WarmEntry");
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_has_frame(GTK_ENTRY(entry), FALSE);
  gtk_fixed_put(GTK_FIXED(layer), entry, 0, 0);
  EntryState state;
  state.font = font;
  StyleEntry(entry, state);
  gtk_entry_set_text(GTK_ENTRY(entry), "账号密码 Account 123");
  gtk_widget_realize(entry);
  // Laying the text out makes GTK's own font map, one per thread, find and load the font's faces.
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(entry)), &width, &height);
}

GtkWidget* EntryMirror::MakeEntry(GtkWidget* layer, const EntryState& state) {
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_has_frame(GTK_ENTRY(entry), FALSE);
  gtk_widget_set_no_show_all(entry, TRUE);
  auto* link = new Link{hwnd_, state.key, this};
  // The Link belongs to the entry: its destroy notify deletes it when the entry is finalized, and
  // after that no handler can run.
  g_object_set_data_full(G_OBJECT(entry), "orrin-link", link, [](gpointer p) { delete static_cast<Link*>(p); });
  g_signal_connect(entry, "changed", G_CALLBACK(OnChanged), link);
  g_signal_connect(entry, "focus-in-event", G_CALLBACK(OnFocusIn), link);
  g_signal_connect(entry, "activate", G_CALLBACK(OnActivate), link);
  g_signal_connect(entry, "key-press-event", G_CALLBACK(OnKeyPress), link);
  gtk_fixed_put(GTK_FIXED(layer), entry, state.rect.left, state.rect.top);
  // The kit's text is where the entry starts.
  SetText(entry, state.text);
  return entry;
}

// Entries found for a state move from entries_ into kept, so whatever is left in entries_ after
// the loop matches no state and is destroyed.
void EntryMirror::Apply(GtkWidget* layer, const std::vector<EntryState>& states) {
  GtkDisplay::CheckDisplayThread("EntryMirror::Apply");
  if (layer == nullptr) {
    return;
  }
  std::map<const RichEdit*, GtkWidget*> kept;
  const RichEdit* focused = nullptr;
  for (const EntryState& state : states) {
    GtkWidget* entry = nullptr;
    if (auto it = entries_.find(state.key); it != entries_.end()) {
      entry = it->second;
      entries_.erase(it);
    } else {
      entry = MakeEntry(layer, state);
    }
    gtk_fixed_move(GTK_FIXED(layer), entry, state.rect.left, state.rect.top);
    gtk_widget_set_size_request(entry, Width(state.rect), Height(state.rect));
    // Only limits from 1 to 65535 apply; anything else becomes 0, which GTK takes as no limit, so
    // 100000 or -1 leaves the field unbounded.
    gtk_entry_set_max_length(GTK_ENTRY(entry), state.limit > 0 && state.limit < 65536 ? state.limit : 0);
    gtk_entry_set_visibility(GTK_ENTRY(entry), state.password ? FALSE : TRUE);
    if (state.password) {
      gtk_entry_set_invisible_char(GTK_ENTRY(entry), static_cast<gunichar>(state.mask));
    }
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), state.hint.empty() ? nullptr : Utf8(state.hint).c_str());
    gtk_editable_set_editable(GTK_EDITABLE(entry), state.readOnly ? FALSE : TRUE);
    g_object_set_data(G_OBJECT(entry), "orrin-want-tab", state.wantTab ? entry : nullptr);
    StyleEntry(entry, state);
    if (state.pushText && Wide(gtk_entry_get_text(GTK_ENTRY(entry))) != state.text) {
      SetText(entry, state.text);
    }
    gtk_widget_show(entry);
    // The kit moved its focus to this field (Tab, or the window chose it): the entry takes the
    // keyboard. Only on a change, so a click into another entry is not undone by a paint that
    // ran before the kit heard of it.
    if (state.focused && kitFocus_ != state.key) {
      gtk_widget_grab_focus(entry);
    }
    if (state.focused) {
      focused = state.key;
    }
    kept.emplace(state.key, entry);
  }
  // Rich edits that are gone or hidden.
  for (auto& [key, entry] : entries_) {
    gtk_widget_destroy(entry);
  }
  entries_ = std::move(kept);
  // This is null when no field is focused, so a field that gets focus again later grabs the
  // keyboard again.
  kitFocus_ = focused;
}

void EntryMirror::DestroyEntries() {
  GtkDisplay::CheckDisplayThread("EntryMirror::DestroyEntries");
  for (auto& [key, entry] : entries_) {
    gtk_widget_destroy(entry);
  }
  entries_.clear();
}

// The reference holds until the next Apply or DestroyEntries replaces the map.
const std::map<const RichEdit*, GtkWidget*>& EntryMirror::Widgets() const {
  GtkDisplay::CheckDisplayThread("EntryMirror::Widgets");
  return entries_;
}

}  // namespace orrin::kit::gtk
