// A minimal game host: loads libOrrinGameSDK64.so with dlopen exactly as a game does, resolves the
// eleven exports, starts the SDK with an identity taken from the command line and prints every
// listener call it receives. With --login it opens the login page and waits until the player has
// logged in or closed it; the exit code is 0 only when OnLoginResult(true) was received. After the
// login, --user-page opens the account centre (the exit code then also asks for OnUserPageClosed)
// and --pay PRODUCT opens the pay page for an order of that product (the exit code then also asks
// for OnPayResult with a QR code shown).
//
// Built with ORRIN_HOST_LINKED (orrin-example-host-linked, out of tree against an installed SDK) it
// links the library instead: the dynamic loader finds it and --library is not used.
//
//   orrin-example-host [--library PATH] [--game-id ID] [--package NAME] [--url URL] [--ui PATH]
//                      [--log] [--login] [--user-page] [--pay PRODUCT]

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "OrrinGameSDKExports.h"

namespace {

struct Options {
  std::string library;
  std::string gameId = "demo-game";
  std::string packageName = "com.orrin.demo";
  std::string urlRoot;
  std::string uiPath;
  bool log = false;
  bool login = false;
  bool userPage = false;
  std::string payProduct;  // empty: no pay page
};

// ASCII and UTF-8 command-line text into a UTF-16 record field.
void Put(char16_t* field, size_t capacity, const std::string& text) {
  size_t out = 0;
  for (size_t i = 0; i < text.size() && out + 1 < capacity;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    char32_t code = lead;
    size_t length = 1;
    if (lead >= 0xF0) {
      code = lead & 0x07u, length = 4;
    } else if (lead >= 0xE0) {
      code = lead & 0x0Fu, length = 3;
    } else if (lead >= 0xC0) {
      code = lead & 0x1Fu, length = 2;
    }
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    i += length;
    if (code >= 0x10000) {
      if (out + 2 >= capacity) {
        break;
      }
      code -= 0x10000;
      field[out++] = static_cast<char16_t>(0xD800 + (code >> 10));
      field[out++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      field[out++] = static_cast<char16_t>(code);
    }
  }
  field[out] = u'\0';
}

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) {
    out += *text < 0x80 ? static_cast<char>(*text) : '?';
  }
  return out;
}

class PrintingListener final : public QVRGameSDK::IQvrSdkListener {
 public:
  void OnInitResult(bool success) override { std::printf("listener: OnInitResult(%s)\n", success ? "true" : "false"); }
  void OnReleased() override { std::printf("listener: OnReleased()\n"); }
  void OnLoginResult(bool success) override {
    std::printf("listener: OnLoginResult(%s)\n", success ? "true" : "false");
    loggedIn = loggedIn || success;
  }
  void OnLogoutResult(bool success) override {
    std::printf("listener: OnLogoutResult(%s)\n", success ? "true" : "false");
  }
  void OnPayResult(int status, const char16_t* orderId, const char16_t* productId) override {
    std::printf("listener: OnPayResult(%d, %s, %s)\n", status, Narrow(orderId).c_str(), Narrow(productId).c_str());
    qrShown = qrShown || status == 1;
  }
  void OnUserPageClosed() override {
    std::printf("listener: OnUserPageClosed()\n");
    userPageClosed = true;
  }
  void OnTokenInvalid() override { std::printf("listener: OnTokenInvalid()\n"); }
  void OnPlayTimeForbidden() override { std::printf("listener: OnPlayTimeForbidden()\n"); }

  std::atomic<bool> loggedIn = false;  // set from whichever thread the SDK calls back on
  std::atomic<bool> userPageClosed = false;
  std::atomic<bool> qrShown = false;
};

std::string OwnFolder() {
  char path[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string text(path, length > 0 ? static_cast<size_t>(length) : 0);
  return text.substr(0, text.find_last_of('/') + 1);
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) {
        return false;
      }
      target = argv[++i];
      return true;
    };
    bool ok = true;
    if (flag == "--library") {
      ok = value(options.library);
    } else if (flag == "--game-id") {
      ok = value(options.gameId);
    } else if (flag == "--package") {
      ok = value(options.packageName);
    } else if (flag == "--url") {
      ok = value(options.urlRoot);
    } else if (flag == "--ui") {
      ok = value(options.uiPath);
    } else if (flag == "--log") {
      options.log = true;
    } else if (flag == "--login") {
      options.login = true;
    } else if (flag == "--user-page") {
      options.userPage = true;
    } else if (flag == "--pay") {
      ok = value(options.payProduct);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr,
                   "usage: %s [--library PATH] [--game-id ID] [--package NAME] [--url URL] [--ui PATH] "
                   "[--log] [--login] [--user-page] [--pay PRODUCT]\n",
                   argv[0]);
      return false;
    }
  }
  if (options.library.empty()) {
    options.library = OwnFolder() + "libOrrinGameSDK64.so";
  }
  return true;
}

#if defined(ORRIN_HOST_LINKED)
// The exports straight from the linked library.
void* LoadLibrary(const std::string&) {
  Dl_info where{};
  static std::string path;
  path = dladdr(reinterpret_cast<void*>(&::CreateQVRGameSDK), &where) != 0 && where.dli_fname != nullptr
             ? where.dli_fname
             : "(linked)";
  return &path;
}

const char* LoadedPath(void* library, const std::string&) { return static_cast<std::string*>(library)->c_str(); }

void UnloadLibrary(void*) {}

bool ResolveAll(void*, OrrinSdkExports& e) {
#define HOST_TAKE_LINKED_EXPORT(name) e.name = &::name;
  ORRIN_SDK_EXPORTS(HOST_TAKE_LINKED_EXPORT)
#undef HOST_TAKE_LINKED_EXPORT
  return true;
}
#else
void* LoadLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

const char* LoadedPath(void*, const std::string& path) { return path.c_str(); }

void UnloadLibrary(void* library) { dlclose(library); }

// Every export must be there: the host reports each one that is missing.
bool ResolveAll(void* library, OrrinSdkExports& e) {
  bool ok = true;
  OrrinResolveSdkExports(e, [&](const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
      std::fprintf(stderr, "host: export %s is missing\n", name);
      ok = false;
    }
    return symbol;
  });
  return ok;
}
#endif

void PrintUserInfo(const SdkUserInfo& info) {
  std::printf("user info: userId=\"%s\" userName=\"%s\" token=%s age=%u canPlay=%d verified=%d login=%d sdkInit=%d\n",
              Narrow(info.userId).c_str(), Narrow(info.userName).c_str(), info.token[0] != 0 ? "(set)" : "(none)",
              info.age, info.canPlay, info.verified, info.login, info.sdkInit);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    return 2;
  }
  void* library = LoadLibrary(options.library);
  if (library == nullptr) {
    std::fprintf(stderr, "host: cannot load %s: %s\n", options.library.c_str(), dlerror());
    return 1;
  }
  OrrinSdkExports sdk;
  if (!ResolveAll(library, sdk)) {
    return 1;
  }

  char16_t version[32] = {};
  sdk.GetSdkVersion(version, sizeof version);
  std::printf("host: loaded %s, SDK version %s\n", LoadedPath(library, options.library), Narrow(version).c_str());
  if (options.log) {
    sdk.SetSDKLogEnable(true);
  }

  PrintingListener listener;
  static SdkInitConfig config{};  // large record: keep it off the stack
  config.listener = &listener;
  Put(config.GameId, std::size(config.GameId), options.gameId);
  Put(config.PackageName, std::size(config.PackageName), options.packageName);
  Put(config.UrlRoot, std::size(config.UrlRoot), options.urlRoot);
  Put(config.uiResourcePath, std::size(config.uiResourcePath), options.uiPath);
  sdk.CreateQVRGameSDK(&config);

  SdkUserInfo info{};
  sdk.GetUserInfo(&info);
  PrintUserInfo(info);
  if (!info.sdkInit) {
    std::fprintf(stderr, "host: SDK initialisation failed\n");
    sdk.ReleaseQVRGameSDK();
    return 1;
  }
  if (options.login) {
    std::printf("host: OpenLoginPage returned %d\n", sdk.OpenLoginPage(nullptr, false));
    sdk.GetUserInfo(&info);
    PrintUserInfo(info);
  }
  if (options.userPage && listener.loggedIn) {
    std::printf("host: OpenUserPage returned %d\n", sdk.OpenUserPage(nullptr, false));
    sdk.GetUserInfo(&info);
    PrintUserInfo(info);
  }
  if (!options.payProduct.empty() && listener.loggedIn) {
    static SdkPayOrder order{};
    Put(order.cp_orderid, std::size(order.cp_orderid), "demo-order-" + std::to_string(getpid()));
    Put(order.role_id, std::size(order.role_id), "role-1");
    Put(order.role_name, std::size(order.role_name), "demo hero");
    Put(order.product_id, std::size(order.product_id), options.payProduct);
    std::printf("host: OpenPayPage returned %d\n", sdk.OpenPayPage(nullptr, &order, false));
  }
  sdk.ReleaseQVRGameSDK();
  UnloadLibrary(library);
  if (options.login && !listener.loggedIn) {
    std::fprintf(stderr, "host: the player did not log in\n");
    return 3;
  }
  if (options.userPage && !listener.userPageClosed) {
    std::fprintf(stderr, "host: the account centre did not close\n");
    return 4;
  }
  if (!options.payProduct.empty() && !listener.qrShown) {
    std::fprintf(stderr, "host: no payment QR code was shown\n");
    return 5;
  }
  return 0;
}
