// What LeakSanitizer is told in this test program. The display thread runs until the process ends,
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
