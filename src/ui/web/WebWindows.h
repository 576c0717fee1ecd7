#pragma once
// Adds the QQ and WeChat web login windows to the factory table (kinds QQLogin and WeChatLogin)
// and makes the headless backend load their pages over the transport; a browser engine of the
// kit trusts pages by the transport's extra CA file.

namespace orrin::ui {

void RegisterWebWindows();

}  // namespace orrin::ui
