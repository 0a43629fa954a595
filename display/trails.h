// Trails and bodies.
#pragma once

#include "core/world.h"

namespace quorl {

void drawtrail(World& w, int16_t oldx, int16_t oldy, Ant& ant);
void drawsegment(World& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
void drawbodies(World& w, Colony& colony);
// drawbodies for colonies 0..colonycount-1 in order: the body pass.
void drawallbodies(World& w);
void drawbody(World& w, Ant& ant);
// Empties the trail ring of all 42 ants.
void resettrails(World& w);
// One ant's place and trail ring as offsets into the screen, and its
// headings after a turn, from its records (see rebuildhot).
void placehot(World& w, Ant& ant);
// The segment shapes of the ant's headings in use and of a step that stays
// put, for a screen of the width.
void buildshapes(int width, const Ant& ant, uint16_t (&segmentof)[SEGSPAN * SEGSPAN],
                 SegmentShape (&shapes)[SHAPESLOTS]);
// What of them differs from its records: a ring slot, TRAILSLOTS for the
// place, TRAILSLOTS + 1 for the headings after a turn or the steps,
// TRAILSLOTS + 2 for the segment shapes or the reach box, or -1 when nothing
// does.
int unbuilthot(const World& w, const Ant& ant);

}  // namespace quorl
