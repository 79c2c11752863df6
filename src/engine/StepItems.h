#pragma once

class TestRun;
struct StepDefinition;

// The spoken part of a step for the stand-in step presentation: the presenter's items, then the
// instruction items (by the teacher when the step says so), the last plain sound releasing the clicks
// 250 ms before its end; without the actions bound to items. Returns when done or cut short.
void PlayStepItems(TestRun &run, const StepDefinition &step);
