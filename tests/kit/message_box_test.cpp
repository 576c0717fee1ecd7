// Message boxes in headless mode: answered from the queue, else by their default, always recorded.

#include "KitFixtures.h"
#include "kit/MessageBox.h"

namespace orrin::kit::test {
namespace {

using MessageBoxTest = KitTest;

// Queued answers are used first in, first out, so the first box gets IDOK and the second IDCANCEL.
// Every box is recorded with its text, caption, type and owner, and with whether its answer came
// from the queue.
TEST_F(MessageBoxTest, QueuedAnswersAreTakenInOrderAndEveryBoxIsRecorded) {
  const auto owner = OpenWindow({});
  driver_.AnswerNextMessageBox(IDOK);
  driver_.AnswerNextMessageBox(IDCANCEL);
  const UINT type = MB_OKCANCEL | MB_ICONQUESTION;
  EXPECT_EQ(MessageBoxW(owner.window, L"正在下载安装游戏，请确认是否退出", L"提示", type), IDOK);
  EXPECT_EQ(MessageBoxW(owner.window, L"second", L"提示", type), IDCANCEL);

  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, L"正在下载安装游戏，请确认是否退出");
  EXPECT_EQ(boxes[0].caption, L"提示");
  EXPECT_EQ(boxes[0].type, type);
  EXPECT_EQ(boxes[0].owner, owner.window);
  EXPECT_FALSE(boxes[0].answeredByDefault);
  EXPECT_EQ(boxes[1].answer, IDCANCEL);
}

// The default is the last button of each type: OK, Cancel, No, Cancel, Cancel and Ignore.
TEST_F(MessageBoxTest, WithoutAQueuedAnswerTheBoxTakesItsLastButton) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONERROR, IDOK}, {MB_OKCANCEL, IDCANCEL},    {MB_YESNO, IDNO},
      {MB_YESNOCANCEL, IDCANCEL},   {MB_RETRYCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDIGNORE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(MessageBoxW(nullptr, L"SDK初始化失败", L"错误", c.type), c.answer);
    EXPECT_TRUE(driver_.MessageBoxes().back().answeredByDefault);
  }
}

// Clearing drops the queued IDOK, so the box falls back to its default, IDCANCEL. Only this box is
// in the record.
TEST_F(MessageBoxTest, ClearingDropsAnswersAndRecords) {
  driver_.AnswerNextMessageBox(IDOK);
  driver_.ClearMessageBoxes();
  EXPECT_EQ(MessageBoxW(nullptr, L"x", L"y", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(driver_.MessageBoxes().size(), 1u);
}

}  // namespace
}  // namespace orrin::kit::test
