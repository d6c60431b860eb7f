// CCamera: the animator object of type "camera", a bundle of handles that a window reads as its
// camera and that animations move, zoom and turn. A plain handle: never updated or drawn.
#pragma once

#include <string>

#include "animation/handle.h"

class CCamera : public CHandle {
    ENGINE_TYPE(CCamera, CHandle)
    explicit CCamera(const std::string& id);

    // Whole-pixel "size_x"/"size_y", "x"/"y" and "shift_x"/"shift_y" pairs (each pair only when
    // both are given), then "scale" and "angle"; the defaults give the identity camera: pos
    // (640, 384), the screen centre, scale 1, angle 0.
    void LoadXml(TXmlNode& node) override;

    CVectorHandle& GetSize() { return size_; }
    CVectorHandle& GetShift() { return shift_; }
    CVectorHandle& GetPos() { return pos_; }
    CFloatHandle& GetUse() { return use_; }
    CFloatHandle& GetScale() { return scale_; }
    CFloatHandle& GetAngle() { return angle_; }

private:
    CVectorHandle size_{"size"};
    CVectorHandle shift_{"shift"};
    CVectorHandle pos_{"pos"};
    CFloatHandle use_{"use"};  // held only, not reachable by path
    CFloatHandle scale_{"scale"};
    CFloatHandle angle_{"angle"};
};
