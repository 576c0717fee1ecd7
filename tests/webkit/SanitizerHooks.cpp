// What LeakSanitizer and ThreadSanitizer are told in this test program. The display thread runs until the process ends,
// so what the libraries under it keep for the life of the process is still held at exit:
// fontconfig's font sets, the accessibility bus connection GTK opens with the display (its
// strings come from g_malloc), the memory of WebKit's and JavaScriptCore's own allocator (pages
// and processes WebKit keeps cached per web context). The system libraries have no frame pointers,
// so an allocation's stack ends in the library that made it: these are matched by library. That a
// web view of ours is released is checked by the tests themselves (its last reference goes).
// Without a sanitizer nothing reads this.

extern "C" const char* __lsan_default_suppressions();

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:atk_bridge_adaptor_init\n"
         "leak:g_malloc\n"
         "leak:libjavascriptcoregtk-4.1.so\n";
}

// WebKit, JavaScriptCore, GLib, GIO and GTK synchronise their threads with locks of their own
// (futexes, WebKit's parking lot) that ThreadSanitizer cannot see, so the memory they hand between
// their threads looks raced. The interceptors called from inside those libraries are ignored;
// every access of our own code is still checked, and our own hand-overs between threads go
// through locks of ours (the display thread's queue, the window threads' queues).
extern "C" const char* __tsan_default_suppressions();

extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "called_from_lib:libwebkit2gtk-4.1.so\n"
         "called_from_lib:libjavascriptcoregtk-4.1.so\n"
         "called_from_lib:libglib-2.0.so\n"
         "called_from_lib:libgobject-2.0.so\n"
         "called_from_lib:libgio-2.0.so\n"
         "called_from_lib:libgdk-3.so\n"
         "called_from_lib:libgtk-3.so\n"
         "called_from_lib:libgdk_pixbuf-2.0.so\n"
         "called_from_lib:libgmodule-2.0.so\n"
         "called_from_lib:libpango-1.0.so\n"
         "called_from_lib:libpangocairo-1.0.so\n"
         "called_from_lib:libpangoft2-1.0.so\n"
         "called_from_lib:libcairo.so\n"
         "called_from_lib:libatk-1.0.so\n"
         "called_from_lib:libatk-bridge-2.0.so\n"
         "called_from_lib:libatspi.so\n"
         "called_from_lib:libsoup-3.0.so\n"
         "called_from_lib:libX11.so\n"
         "called_from_lib:libXext.so\n"
         "called_from_lib:libXi.so\n"
         "called_from_lib:libXrender.so\n"
         "called_from_lib:libXfixes.so\n"
         "called_from_lib:libXdamage.so\n"
         "called_from_lib:libXcomposite.so\n"
         "called_from_lib:libXrandr.so\n"
         "called_from_lib:libXcursor.so\n"
         "called_from_lib:libXinerama.so\n"
         "called_from_lib:libxcb.so\n"
         "called_from_lib:libfontconfig.so\n"
         // Loaded and unloaded at run time, so not matched by library load: their own mutexes,
         // taken inside GLib or libglvnd and released in them, by report.
         "mutex:libgiognutls.so\n"
         "mutex:libGLX.so\n"
         "mutex:libGLX_mesa.so\n";
}
