#include "grid_cards.h"

#include "run.h"

namespace korvel {

void grid_card(Run& run, int nseg) {
  (void)run;
  (void)nseg;
}

}  // namespace korvel
