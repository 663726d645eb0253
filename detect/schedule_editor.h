#pragma once
// The user interface that edits a schedule: the "Schedule" dialog on the desktop. It edits the
// schedule in place, saving it on "OK" and reloading it from its file on "Cancel".
namespace korvan {

class CWeekSchedule;

class IScheduleEditor {
 public:
  virtual ~IScheduleEditor() = default;
  virtual void EditSchedule(CWeekSchedule& schedule) = 0;
};

}  // namespace korvan
