#pragma once
// Which certificate authorities a browser engine trusts for pages besides the system's: the same
// extra CA file as the transport. The kit cannot read the transport's settings (it stands below
// it), so the layer that owns the transport installs where to find the file, the way it installs
// the headless page engine; without a source the engines trust the system's roots alone.
//
// The source is asked again whenever an engine has to decide on a certificate, so a change of the
// transport's setting reaches the pages too. Threading: any thread; one mutex guards the source,
// which is called without it held.

#include <functional>
#include <string>

namespace orrin::kit {

// Answers the extra CA file (UTF-8 path of a PEM file), or empty text when there is none.
using BrowserCaFileSource = std::function<std::string()>;

// Installs the source; an empty one leaves the system's roots alone trusted.
void SetBrowserCaFileSource(BrowserCaFileSource source);

// The extra CA file now; empty when none is named or no source is installed.
[[nodiscard]] std::string BrowserCaFile();

}  // namespace orrin::kit
