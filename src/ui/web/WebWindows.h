#pragma once
// Adds the QQ and WeChat web login windows to the factory table (kinds QQLogin and WeChatLogin).
// Their pages load through the browser engine the library installs at start (sdk::WireLayers): on
// the headless backend MakeHeadlessPageEngine, and every engine trusts the transport's extra CA.

namespace orrin::ui {

void RegisterWebWindows();

}  // namespace orrin::ui
