/*
 * Holds a constant table of account-server errno codes with their messages and answers lookups on
 * it. ErrorCodeTable hands out the whole table as a span. FindErrorCodeText searches it for one
 * exact code, and ErrorCodeText builds on that search, formatting a message for codes the table
 * lacks.
 */
#include "net/ErrorCodeTable.h"

#include <algorithm>
#include <array>

namespace orrin::net {
namespace {

// The commas of 4100 and 4200 and every hyphen are ASCII characters.
constexpr std::array<ErrorCodeEntry, 43> kEntries{{
    {0, L"成功"},
    {1, L"失败"},
    {1000, L"必须参数不全"},
    {2000, L"渠道注册-通用错误码"},
    {2100, L"渠道注册-新增失败"},
    {2200, L"渠道注册-绑定账号-失败"},
    {2300, L"渠道注册-绑定账号-准备绑定的账号已存在"},
    {2400, L"渠道注册-绑定账号-重复绑定"},
    {3000, L"账号不存在"},
    {3100, L"账号未登录"},
    {3200, L"账号已存在"},
    {3300, L"账号注册失败"},
    {3400, L"账号异常"},
    {3500, L"账号名不能使用邮箱地址"},
    {3510, L"账号密码绑定渠道账号失败"},
    {3511, L"账号名验证失败"},
    {3600, L"邮箱绑定-邮箱格式错误"},
    {3610, L"邮箱绑定-邮箱验证码错误"},
    {3611, L"邮箱绑定-邮箱验证码已过期"},
    {3612, L"邮箱绑定-超过验证次数"},
    {3620, L"邮箱绑定-重复绑定"},
    {3630, L"邮箱绑定-邮箱已存在"},
    {3640, L"邮箱绑定-验证码发送失败"},
    {4000, L"密码错误"},
    {4001, L"密码无效"},
    {4002, L"密码相同"},
    {4100, L"新旧密码相同,不允许修改密码"},
    {4200, L"密码未设置,不允许修改密码"},
    {5000, L"频率限制"},
    {6000, L"订单数据解析错误"},
    {6100, L"创建订单失败"},
    {6200, L"创建订单的时候编号已存在"},
    {6300, L"订单已失效"},
    {6400, L"预创建订单不存在"},
    {6500, L"订单已支付"},
    {7000, L"实名认证失败"},
    {7100, L"需要实名认证"},
    {7200, L"充值限额限制"},
    {8000, L"短信发送失败"},
    {8100, L"需要图片验证码"},
    {8200, L"图片验证码错误"},
    {8300, L"登录需要图片验证码"},
    {8400, L"参数格式错误"},
}};

}  // namespace

std::span<const ErrorCodeEntry> ErrorCodeTable() { return kEntries; }

std::optional<std::wstring_view> FindErrorCodeText(int32_t errnoValue) {
  // A linear scan projected onto the code member; the first match wins, so a code listed twice
  // would only ever yield its earlier entry.
  const auto* entry = std::ranges::find(kEntries, errnoValue, &ErrorCodeEntry::code);
  if (entry == kEntries.end()) {
    return std::nullopt;
  }
  // The view points into the static table of string literals, so it stays valid for the whole life
  // of the process.
  return entry->text;
}

std::wstring ErrorCodeText(int32_t errnoValue) {
  if (const std::optional<std::wstring_view> text = FindErrorCodeText(errnoValue)) {
    return std::wstring(*text);
  }
  // For example, errno 9999 gives the fallback text with "9999" inside its brackets; a negative
  // code keeps its minus sign through to_wstring.
  return L"未知错误（错误码 " + std::to_wstring(errnoValue) + L"）";
}

}  // namespace orrin::net
