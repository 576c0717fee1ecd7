// The launcher's error dialog on GTK, shown by the launcher's own program started for it (see
// LauncherMessages.h): one modal message dialog with an OK button and the error icon.

#include <gtk/gtk.h>

#include <cstdio>

#include "launcher/LauncherMessages.h"

namespace orrin::launcher {

int RunMessageBox(const char* text, const char* caption) {
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    std::fprintf(stderr, "OrrinDownLoad: no display for the message box\n");
    return 1;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), caption);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending() != FALSE) {
    gtk_main_iteration();
  }
  return 0;
}

}  // namespace orrin::launcher
