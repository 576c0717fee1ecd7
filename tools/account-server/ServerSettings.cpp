/*
 * Supplies the default catalogue of four products, priced in fen, so 600 is six yuan.
 */
#include "ServerSettings.h"

namespace orrin::accountserver {

std::vector<Product> ServerSettings::DefaultProducts() {
  return {{"gems_60", "60颗宝石", 600},
          {"gems_300", "300颗宝石", 3000},
          {"gems_980", "980颗宝石", 9800},
          {"month_card", "月卡", 3000}};
}

}  // namespace orrin::accountserver
