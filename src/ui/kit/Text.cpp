#include "ui/kit/Text.h"

#include "ui/kit/WindowMessages.h"

namespace orrin::ui::kit {

// Every Text control starts with word wrapping as its text style.
Text::Text() { SetTextStyle(DT_WORDBREAK); }

}  // namespace orrin::ui::kit
