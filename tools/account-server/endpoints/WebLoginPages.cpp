// The QQ and WeChat login pages, standing in for the providers' own: a page shows a form with the
// QQ or WeChat identity to use (filled in from the device id), and its POST completes the flow.
//   bind "0": logs in the account of that identity (creating it the first time) and shows a page
//             whose button calls window.external.LoginFinish with the result JSON: "Authorization"
//             (the token) and the user object's members.
//   bind "1": attaches the identity to the account of the token that the page request carried in
//             its "authorization" header (kept in the form for the POST), and shows a page whose
//             button calls LoginFinish, which the client does not read in this mode.
// Failures are shown as page text; these pages have no errno.
// Every completed flow also leaves the result its page hands to LoginFinish in the outbox (channel
// "qq" or "wechat", the identity as address, purpose "login" or "bind"), the way the SMS codes are
// left there, so a client without a script engine can play the page's part.

#include "FormUrlEncoded.h"
#include "HtmlPage.h"
#include "UserObject.h"
#include "endpoints/EndpointSupport.h"
#include "endpoints/Endpoints.h"
#include "store/AccountTable.h"

#include <json/writer.h>

namespace orrin::accountserver {
namespace {

constexpr const char* kHtmlType = "text/html; charset=utf-8";

struct Provider {
  const char* path;
  const char* channel;  // in the outbox
  const char* title;
  const char* prefix;  // of the identity suggested from the device id
  AccountKey key;
  const char* bindMember;  // the user object's flag of this binding
};

constexpr Provider kQq{"/third/qqWebLogin", "qq", "QQ登录", "qq_", AccountKey::QqOpenId, "bind_qq"};
constexpr Provider kWeixin{"/third/weixinWebLogin",  "wechat",     "微信登录", "wx_",
                           AccountKey::WeixinOpenId, "bind_weixin"};

struct PageRequest {
  std::string bind;
  std::string identity;  // the QQ or WeChat identity typed in the form
  std::string token;
};

std::string FieldValue(const FieldList& fields, std::string_view name) {
  for (const auto& [fieldName, value] : fields) {
    if (fieldName == name) return value;
  }
  return {};
}

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, value);
}

void Answer(httplib::Response& response, const Provider& provider, int status, const std::string& bodyMarkup) {
  response.status = status;
  response.set_content(HtmlPage(provider.title, bodyMarkup), kHtmlType);
}

std::string StateText(std::string_view text) { return "<p id=\"state\">" + EscapeHtml(text) + "</p>"; }

// The result also goes to the outbox.
void Post(const Provider& provider, const PageRequest& page, const Json::Value& result, ServerContext& context) {
  if (context.outbox == nullptr) return;
  context.outbox->Send(OutboxMessage{provider.channel, page.identity, page.bind == "0" ? "login" : "bind",
                                     CompactJson(result), context.Now()});
}

std::string FinishButton(const Json::Value& result) {
  return "<button id=\"finish\" type=\"button\" data-result=\"" + EscapeHtml(CompactJson(result)) +
         "\" onclick=\"window.external.LoginFinish(this.getAttribute('data-result'))\">完成</button>";
}

std::string IdentityForm(const Provider& provider, std::string_view bind, std::string_view identity,
                         std::string_view token) {
  std::string form = std::string("<form method=\"post\" action=\"") + provider.path + "\">" +
                     "<input type=\"hidden\" name=\"bind\" value=\"" + EscapeHtml(bind) + "\">";
  if (!token.empty()) form += "<input type=\"hidden\" name=\"token\" value=\"" + EscapeHtml(token) + "\">";
  form += "<p>账号 <input type=\"text\" name=\"account\" value=\"" + EscapeHtml(identity) + "\"></p>";
  form += std::string("<button id=\"authorize\" type=\"submit\">") + (bind == "1" ? "授权并绑定" : "授权并登录") +
          "</button></form>";
  return form;
}

void ShowForm(const Provider& provider, const IncomingRequest& request, httplib::Response& response,
              ServerContext& context) {
  const std::string bind = request.http.get_param_value("bind");
  const std::string deviceId = request.http.get_param_value("device_id");
  const std::string identity = provider.prefix + (deviceId.empty() ? std::string("guest") : deviceId);
  if (bind == "0") {
    Answer(response, provider, 200, IdentityForm(provider, bind, identity, ""));
    return;
  }
  if (bind != "1") {
    Answer(response, provider, 400, StateText("参数格式错误"));
    return;
  }
  const std::string header = request.http.get_header_value("authorization");
  const std::string token(TokenValue(header));
  if (header.empty() || !AccountOfToken(token, context)) {
    Answer(response, provider, 401, StateText("账号未登录"));
    return;
  }
  Answer(response, provider, 200, IdentityForm(provider, bind, identity, token));
}

void LogIn(const Provider& provider, const PageRequest& page, httplib::Response& response, ServerContext& context) {
  AccountTable accounts(context.store);
  const TimePoint now = context.Now();
  auto account = accounts.FindBy(provider.key, page.identity, now);
  const bool created = !account;
  if (created) {
    NewAccount fresh;
    (provider.key == AccountKey::QqOpenId ? fresh.qqOpenId : fresh.weixinOpenId) = page.identity;
    account = accounts.Create(fresh, now);
  }
  const auto token = account ? IssueToken(*account, context) : Refusable<std::string>::Refuse(errors::kFailure);
  if (!token) {
    Answer(response, provider, 500, StateText("登录失败"));
    return;
  }
  Json::Value result = UserObject(*account, created, RealNameNow(*account, context));
  result["Authorization"] = *token;
  Post(provider, page, result, context);
  Answer(response, provider, 200, StateText("登录成功") + FinishButton(result));
}

// The text that refuses the binding, or empty when it went through.
std::string Bind(const Provider& provider, const PageRequest& page, ServerContext& context) {
  const auto caller = AccountOfToken(page.token, context);
  if (!caller) return "账号未登录";
  AccountTable accounts(context.store);
  const bool bound = provider.key == AccountKey::QqOpenId ? !caller->qqOpenId.empty() : !caller->weixinOpenId.empty();
  if (bound) return "渠道注册-绑定账号-重复绑定";
  if (accounts.FindBy(provider.key, page.identity, context.Now()) ||
      !accounts.SetBinding(caller->id, provider.key, page.identity)) {
    return "渠道注册-绑定账号-准备绑定的账号已存在";
  }
  return {};
}

void Complete(const Provider& provider, const IncomingRequest& request, httplib::Response& response,
              ServerContext& context) {
  const FieldList form = ParseUrlEncoded(request.body);
  const PageRequest page{FieldValue(form, "bind"), FieldValue(form, "account"), FieldValue(form, "token")};
  if ((page.bind != "0" && page.bind != "1") || page.identity.empty()) {
    Answer(response, provider, 400, StateText("参数格式错误"));
    return;
  }
  if (page.bind == "0") {
    LogIn(provider, page, response, context);
    return;
  }
  if (const std::string refusal = Bind(provider, page, context); !refusal.empty()) {
    Answer(response, provider, 200, StateText(refusal));
    return;
  }
  Json::Value result(Json::objectValue);
  result[provider.bindMember] = 1;
  Post(provider, page, result, context);
  Answer(response, provider, 200, StateText("绑定成功") + FinishButton(result));
}

void AddPage(Router& router, ServerContext& context, const Provider& provider) {
  router.AddRaw(provider.path, [&context, &provider](const IncomingRequest& request, httplib::Response& response) {
    if (request.http.method == "POST") {
      Complete(provider, request, response, context);
      return;
    }
    ShowForm(provider, request, response, context);
  });
}

}  // namespace

void RegisterWebLoginPages(Router& router, ServerContext& context) {
  AddPage(router, context, kQq);
  AddPage(router, context, kWeixin);
}

}  // namespace orrin::accountserver
