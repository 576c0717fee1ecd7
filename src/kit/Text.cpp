#include "kit/Text.h"

#include "kit/WindowMessages.h"

namespace orrin::kit {

// Word breaking is the only default the constructor sets.
Text::Text() { SetTextStyle(DT_WORDBREAK); }

}  // namespace orrin::kit
