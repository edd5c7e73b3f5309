// Where the MIDI reader hands its entries: an EventSink that can also be
// made to forget them. The reader hands over the words of one track before
// it learns whether they are the song's (holding them instead would hold a
// streamed song whole); the event list reader never needs to take any back.
#pragma once

#include "event_list.h"

namespace lyraskein {

class MidiEventSink : public EventSink {
 public:
  // Forgets every entry added so far.
  virtual void Restart() = 0;
};

}  // namespace lyraskein
