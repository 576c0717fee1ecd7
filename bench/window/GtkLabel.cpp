// The bare GTK 3 program the login window is compared with: a window of the given size holding
// one label, nothing else.
//
//   bench_window_gtk_label WIDTH HEIGHT
//
// Prints "rss_before_kib=N" and "start_ns=T" (the steady clock just before gtk_init, since the
// library opens the display within its first OpenLoginPage too), then runs until it is ended.

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  std::printf("rss_before_kib=%ld\n", ResidentKiB());
  const auto start = std::chrono::steady_clock::now();
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    std::fprintf(stderr, "gtk label: no display\n");
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_container_add(GTK_CONTAINER(window), gtk_label_new("账号登录 Account login"));
  gtk_widget_show_all(window);
  std::printf(
      "start_ns=%lld\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count()));
  std::fflush(stdout);
  gtk_main();
  return 0;
}
