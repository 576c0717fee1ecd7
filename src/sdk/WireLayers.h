#pragma once
// Installs every callback through which a lower layer reaches a higher one, in one place:
//   - the event reporter as the event sink of the transport and the API client;
//   - the flow's windows as the deletion countdown's listener;
//   - RunBackgroundWindow as the way a login step with no window open runs a new flow;
//   - the downloader's meeting point, and its window operations for the download engine;
//   - the headless backend's page engine, and the transport's extra CA file for every browser engine.
//
// The library calls it once when the manager is first created, before any window or flow runs, so
// none of these depends on which part of the library was used first. Calling it again installs the
// same callbacks again. Threading: any thread; each installation is a single atomic store.

namespace orrin::sdk {

void WireLayers();

}  // namespace orrin::sdk
