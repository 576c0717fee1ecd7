/*
 * Shows a message box by pairing a GTK dialog on the display thread with a kit modal loop on the
 * calling thread. Show registers the box's state, creates a hidden host window, and posts
 * ShowDialog, then blocks in RunModalLoop on that host. The dialog's response handler posts
 * WM_CLOSE to the host, carrying the mapped answer as wParam, and then destroys the dialog. The
 * shared state's answered flag and its cleared dialog pointer keep the dialog from being answered
 * or destroyed twice.
 */
#include "kit/gtk/MessageBoxes.h"

#include <string>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "kit/HeadlessBackend.h"
#include "kit/MessageApi.h"
#include "kit/ModalLoop.h"
#include "kit/WindowApi.h"
#include "kit/WindowMessages.h"
#include "kit/gtk/GtkDisplay.h"
#include "kit/gtk/WindowPeer.h"

namespace orrin::kit::gtk {

namespace {

// The stand-in window a message box's modal loop runs on: hidden, no peer, closes on WM_CLOSE.
class MessageBoxHost final : public IWindowProc {
 public:
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

std::string Utf8(std::wstring_view text) { return base::WideToUtf8(text); }

// GTK_RESPONSE_DELETE_EVENT (the desktop's close button or Escape) is negative, so it gets the
// type's default answer; other non-negative responses pass through unchanged.
int AnswerOf(int response, UINT type) {
  switch (response) {
    case GTK_RESPONSE_OK:
      return IDOK;
    case GTK_RESPONSE_YES:
      return IDYES;
    case GTK_RESPONSE_NO:
      return IDNO;
    case GTK_RESPONSE_CANCEL:
      return IDCANCEL;
    default:
      // Closed from the desktop or with Escape: the box's cancelling answer.
      return response >= 0 ? response : HeadlessBackend::DefaultAnswer(type);
  }
}

// Types other than OK/Cancel and Yes/No get the single OK button set.
GtkButtonsType ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return GTK_BUTTONS_OK_CANCEL;
    case MB_YESNO:
      return GTK_BUTTONS_YES_NO;
    default:
      return GTK_BUTTONS_OK;
  }
}

// With no icon bits, or unknown ones, the dialog is plain information.
GtkMessageType KindOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      return GTK_MESSAGE_ERROR;
    case MB_ICONWARNING:
      return GTK_MESSAGE_WARNING;
    case MB_ICONQUESTION:
      return GTK_MESSAGE_QUESTION;
    default:
      return GTK_MESSAGE_INFO;
  }
}

// Display thread: ends the box's dialog once; the answer, if any, has been given.
void CloseDialog(MessageBoxState& state) {
  // The pointer is cleared before destroying, so the cleanup that Show posts later finds the
  // dialog gone and does not destroy it again.
  state.answered = true;
  GtkWidget* widget = state.dialog;
  state.dialog = nullptr;
  gtk_widget_destroy(widget);
}

// Display thread: shows `state`'s dialog over `ownerPeer`'s window; its answer closes the stand-in.
void ShowDialog(const std::shared_ptr<MessageBoxState>& state, const std::shared_ptr<Peer>& ownerPeer) {
  GtkDisplay::CheckDisplayThread("ShowDialog");
  const UINT type = state->box.type;
  // With no owner peer, or no GTK window on it yet, the dialog has no parent and is centred on the
  // screen.
  GtkWindow* parent = ownerPeer && ownerPeer->window != nullptr ? GTK_WINDOW(ownerPeer->window) : nullptr;
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, KindOf(type), ButtonsOf(type),
                                             "%s", Utf8(state->box.text).c_str());
  // GTK has no Yes/No/Cancel button set, so these buttons are added by hand.
  if ((type & MB_TYPEMASK) == MB_YESNOCANCEL) {
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES, "_No", GTK_RESPONSE_NO, "_Cancel",
                           GTK_RESPONSE_CANCEL, nullptr);
  }
  gtk_window_set_title(GTK_WINDOW(dialog), Utf8(state->box.caption).c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  // Marks the box as drawn once, for pictures of it.
  g_signal_connect_after(dialog, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer) -> gboolean {
                           g_object_set_data(G_OBJECT(widget), "orrin-drawn", widget);
                           return FALSE;
                         }),
                         nullptr);
  state->dialog = dialog;
  // This heap copy keeps the state alive for as long as the handler is connected; the destroy
  // notify frees it when the dialog is destroyed.
  auto* held = new std::shared_ptr<MessageBoxState>(state);
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
        auto& box = *static_cast<std::shared_ptr<MessageBoxState>*>(data);
        // A response that arrives after the box has closed is ignored.
        if (box->answered) {
          return;
        }
        // The answer ends the modal loop on the caller's thread.
        PostMessageW(box->host, WM_CLOSE, static_cast<WPARAM>(AnswerOf(response, box->box.type)), 0);
        CloseDialog(*box);
      }),
      held, [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<MessageBoxState>*>(data); },
      GConnectFlags{});
  gtk_widget_show_all(dialog);
}

}  // namespace

int MessageBoxes::Show(HWND owner, const std::shared_ptr<Peer>& ownerPeer, std::wstring_view text,
                       std::wstring_view caption, UINT type) {
  auto state = std::make_shared<MessageBoxState>();
  state->box = OpenMessageBox{owner, std::wstring(text), std::wstring(caption), type};
  MessageBoxHost hostProc;
  WindowCreateParams params;
  // An owner that is no longer a window is dropped, so the host has no owner.
  params.owner = IsWindow(owner) ? owner : nullptr;
  params.className = std::wstring(kMessageBoxHostClass);
  params.title = std::wstring(caption);
  params.style = WS_POPUP;
  const HWND host = CreateNativeWindow(params, hostProc);
  // Without a host there is no loop to wait on, so no dialog is shown and the cancelling answer is
  // returned.
  if (host == nullptr) {
    SDK_LOG_ERROR("Message box \"%s\" could not be shown: %s", Utf8(caption).c_str(), LastWindowError().c_str());
    return HeadlessBackend::DefaultAnswer(type);
  }
  state->host = host;
  {
    platform::MutexLock lock(mutex_);
    // The box is listed before its dialog is posted, so Open reports it while the dialog is still
    // pending.
    boxes_.push_back(state);
  }
  display_.Post([state, ownerPeer] { ShowDialog(state, ownerPeer); });
  const UINT_PTR answer = RunModalLoop(host);
  if (IsWindow(host)) {
    // The loop ended without an answer (WM_QUIT): the box goes with its stand-in.
    DestroyWindow(host);
  }
  // If the loop ended on WM_QUIT the dialog is still open. Post keeps its order, so this runs
  // after ShowDialog, and the captured state outlives Show.
  display_.Post([state] {
    if (state->dialog != nullptr) {
      CloseDialog(*state);
    }
  });
  {
    platform::MutexLock lock(mutex_);
    std::erase(boxes_, state);
  }
  // A zero result means no answer came; the type's default answer is used instead.
  const int result = answer != 0 ? static_cast<int>(answer) : HeadlessBackend::DefaultAnswer(type);
  SDK_LOG_INFO("Message box \"%s\" answered %d", Utf8(caption).c_str(), result);
  return result;
}

// The list is returned as a copy, so callers can walk it without holding the lock.
std::vector<std::shared_ptr<MessageBoxState>> MessageBoxes::Open() const {
  platform::MutexLock lock(mutex_);
  return boxes_;
}

}  // namespace orrin::kit::gtk
