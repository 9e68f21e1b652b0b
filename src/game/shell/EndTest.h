#pragma once
// The condition a timed display polls to know whether to stay up once its own time is over.
class EndTest {
public:
    virtual ~EndTest() = default;
    // True while the display should stay up; the base lets it close.
    virtual bool test() { return false; }
};

// Holds the move-out notice while a listened player on an aimed device reads exactly 0.0 as
// the x of its device's input vector 72.
class MoveoutIconTest : public EndTest {
public:
    bool test() override;
};
