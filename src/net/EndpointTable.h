#pragma once
// Every account-server endpoint in one table: path, token capture, reaction to an expired token,
// transport and whether it writes log lines. The operations of CGameApi look their row up here,
// so the rules of an endpoint are read in one place.

#include "net/ApiCall.h"

namespace orrin::net::endpoints {

using enum TokenCapture;

// name, path, token capture, watches 3100, transport, logs
inline constexpr EndpointSpec kSdkInit{"SDKInit", "/sdk/init"};
inline constexpr EndpointSpec kNormalRegister{
    "NormalRegister", "/account/register", BeforeErrno, false, Transport::Main, true};
inline constexpr EndpointSpec kVisitorRegister{
    "VisitorRegister", "/account/visitor", BeforeErrno, false, Transport::Main, true};
inline constexpr EndpointSpec kNormalLogin{"NormalLogin", "/account/login", OnSuccess, false, Transport::Main, true};
inline constexpr EndpointSpec kGetPublicKey{"GetPublicKey", "/account/negotiate"};
inline constexpr EndpointSpec kPhoneCode{"PhoneCode", "/third/sendsmscode"};
// The phone login captures the token only when it logs in (bind "0"); the operation picks the row.
inline constexpr EndpointSpec kPhoneLogin{"PhoneLogin", "/third/smsLogin", BeforeErrno, false, Transport::Main, true};
inline constexpr EndpointSpec kPhoneBind{"PhoneLogin", "/third/smsLogin", None, false, Transport::Main, true};
inline constexpr EndpointSpec kRealAuthentication{
    "RealAuthentication", "/account/realname", None, true, Transport::Main, true};
inline constexpr EndpointSpec kAccountBind{"AccountBind", "/account/bind", None, true};
inline constexpr EndpointSpec kGetUserInfo{"GetUserInfo", "/account/info", None, true, Transport::Main, true};
inline constexpr EndpointSpec kSendMailCode{"SendMailCode", "/account/sendMailCode", None, true};
inline constexpr EndpointSpec kVerifyMailCode{"VerifyMailCode", "/account/verifyMailCode", None, true};
inline constexpr EndpointSpec kSetPassword{"SetPassword", "/account/setPassword", OnSuccess, true};
inline constexpr EndpointSpec kBindMail{"BindMail", "/account/bindMail", None, true};
inline constexpr EndpointSpec kChangePassword{
    "ChangePassword", "/account/ChangePassword", OnSuccess, true, Transport::Main, true};
inline constexpr EndpointSpec kDeleteAccount{"DeleteAccount", "/account/delete", None, true, Transport::Main, true};
inline constexpr EndpointSpec kUnDeleteAccount{
    "UnDeleteAccount", "/account/unDelete", None, true, Transport::Main, true};
inline constexpr EndpointSpec kHolidays{"Holidays", "/sdk/holidays", None, true};
inline constexpr EndpointSpec kSendHeartBeat{"SendHeartBeat", "/sdk/heartbeat", None, true, Transport::Heartbeat};
inline constexpr EndpointSpec kIsInTimeRange{"IsInTimeRange", "/sdk/inTimeRange", None, true, Transport::Heartbeat};
inline constexpr EndpointSpec kPaySDK{"PaySDK", "/pay/sign", None, true, Transport::Main, true};
inline constexpr EndpointSpec kPayWechat{"PayWechat", "/order/weixin", None, true, Transport::Main, true};
inline constexpr EndpointSpec kPayAlipay{"PayAlipay", "/order/alipay", None, true, Transport::Main, true};

}  // namespace orrin::net::endpoints
