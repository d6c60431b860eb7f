/*
 * Keeps a list of actions to apply to an animator and builds it from XML, from a binary stream or
 * by calls from code. Each record becomes one item object, and ExecuteItems runs the items in the
 * order they were added. Items store paths and names instead of pointers and resolve them in the
 * animator on each run, so they can be loaded before their targets exist. Loading adds to the
 * items already present.
 */
#include "animation/anim_event.h"

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/handle.h"
#include "foundation/binary.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"

// ---- Actions ---------------------------------------------------------------------------------

void CAnimEvent::CSetValue::Execute(CAnimator& animator) {
    // A handle of another type is skipped just like a missing one, so this action writes float
    // handles only.
    CFloatHandle* handle = DynamicCast<CFloatHandle>(animator.GetHandle(path_));
    if (handle == nullptr) return;
    // A source path takes precedence over the constant and is read at the moment of execution, so
    // an earlier item of the same event can change the value copied here.
    handle->Set(source_.empty() ? value_ : animator.GetFloat(source_));
}

void CAnimEvent::CSetValue2d::Execute(CAnimator& animator) {
    CVectorHandle* handle = DynamicCast<CVectorHandle>(animator.GetHandle(path_));
    if (handle == nullptr) return;
    handle->SetValue(source_.empty() ? value_ : animator.GetVector(source_));
}

void CAnimEvent::CSetAnimation::Execute(CAnimator& animator) {
    if (noSet_) {
        animator.StartAnimation(name_);
    } else {
        animator.SetAnimation(name_);
    }
}

void CAnimEvent::CUnhandle::Execute(CAnimator& animator) {
    CHandle* handle = animator.GetHandle(path_);
    if (handle != nullptr) handle->ReleaseSafePointers();
}

void CAnimEvent::CDeactivate_Anim::Execute(CAnimator& animator) {
    // No name is stored: it stops whichever animation is current when the event runs.
    CAnimator::CAnim* current = animator.GetCurrentAnimation();
    if (current != nullptr) current->Stop();
}

void CAnimEvent::CPushFrontBackModel::Execute(CAnimator& animator) {
    if (front_) {
        animator.MoveModelToFront(model_);
    } else {
        animator.MoveModelToBack(model_);
    }
}

// ---- CAnimEvent ------------------------------------------------------------------------------

CAnimEvent::~CAnimEvent() = default;

void CAnimEvent::ExecuteItems(CAnimator& animator) {
    // By index: an action never changes the item list, but the list may not be held by
    // reference across calls that run arbitrary code.
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->Execute(animator);
}

// The first match in list order wins, so later items with the same id are not reached, and an
// empty id finds the first item without one. The event keeps ownership; adding items does not move
// the object returned.
CAnimEvent::CEventItem* CAnimEvent::FindItem(const std::string& id) const {
    for (const auto& item : items_) {
        if (item->GetId() == id) return item.get();
    }
    return nullptr;
}

void CAnimEvent::AddSetValue(const std::string& path, float value, const std::string& id) {
    items_.push_back(std::make_unique<CSetValue>(id, value, path, ""));
}

void CAnimEvent::AddSetValueFrom(const std::string& path, const std::string& source,
                                 const std::string& id) {
    // The 0 is a filler: Execute ignores it as long as the source is not empty.
    items_.push_back(std::make_unique<CSetValue>(id, 0.0f, path, source));
}

void CAnimEvent::AddSetValue2d(const std::string& path, const TVec2& value,
                               const std::string& id) {
    items_.push_back(std::make_unique<CSetValue2d>(id, value, path, ""));
}

void CAnimEvent::LoadXml(TXmlNode& node) {
    id_ = node.GetAttribute("id");
    t_ = StringToFloat(node.GetAttribute("t"));
    cycle_ = node.GetAttribute("cycle") == "true";
    cycleTime_ = StringToFloat(node.GetAttribute("cycle_time"));
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        const std::string id = child->GetAttribute("id");
        if (child->IsName("SET_VALUE")) {
            std::string path = child->GetAttribute("handler");
            // Three attribute names are accepted, the first non-empty one in this order being
            // used. UNHANDLE below reads "handler" alone.
            if (path.empty()) path = child->GetAttribute("handle");
            if (path.empty()) path = child->GetAttribute("h");
            if (child->GetAttribute("type") == "2d") {
                const TVec2 value(StringToFloat(child->GetAttribute("x")),
                                  StringToFloat(child->GetAttribute("y")));
                items_.push_back(std::make_unique<CSetValue2d>(id, value, path, ""));
                // A 2d action takes constants only, so the reading of "value" below is skipped.
                continue;
            }
            // A number is a constant; any other text (a path, or nothing) names the source.
            const std::string text = child->GetAttribute("value");
            const float number = StringToFloat(text);
            // A result of 0 does not tell a written zero from text that is no number, so zero is
            // recognised by its spelling. Thus "0" is a constant, while "leaf/arg" becomes a
            // source. A missing "value" gives an empty source, which Execute treats as the
            // constant 0.
            if (number != 0.0f || text == "0" || text == "0.0") {
                items_.push_back(std::make_unique<CSetValue>(id, number, path, ""));
            } else {
                items_.push_back(std::make_unique<CSetValue>(id, 0.0f, path, text));
            }
        } else if (child->IsName("SET_ANIMATION")) {
            // Any non-empty "no_set" counts, even "false", whereas "front" below must be exactly
            // "true".
            items_.push_back(std::make_unique<CSetAnimation>(id, child->GetAttribute("anim"),
                                               !child->GetAttribute("no_set").empty()));
        } else if (child->IsName("UNHANDLE")) {
            items_.push_back(std::make_unique<CUnhandle>(id, child->GetAttribute("handler")));
        } else if (child->IsName("DEACTIVATE_ANIM")) {
            items_.push_back(std::make_unique<CDeactivate_Anim>(id));
        } else if (child->IsName("PUSH_MODEL")) {
            items_.push_back(std::make_unique<CPushFrontBackModel>(id, child->GetAttribute("model"),
                                                     child->GetAttribute("front") == "true"));
        }
    }
}

// Expects a time, an optional id, then records that each start with a type byte, until a 0 byte or
// the end of the stream. A read that fails ends the loading but keeps the items added so far. The
// cycle settings are not part of the stream and keep their values.
void CAnimEvent::LoadBinary(SBinary& stream) {
    SRecordReader reader(stream);
    if (!reader.Float(t_)) return;
    if (!reader.OptionalString(id_)) return;
    std::uint8_t record = 0;
    while (reader.Byte(record) && record != 0) {
        // Declared inside the loop so that no text or id carries over from the record before.
        std::string text;
        std::string id;
        switch (record) {
            case 1: {
                std::uint8_t kind = 0;
                if (!reader.String(text) || !reader.OptionalString(id) || !reader.Byte(kind)) {
                    return;
                }
                // The kind decides how much follows: one float for 1, two for 2. Any other kind
                // reads nothing more and adds no item. The source is empty in both cases, so
                // binary records set constants only.
                if (kind == 1) {
                    float value = 0.0f;
                    if (!reader.Float(value)) return;
                    items_.push_back(std::make_unique<CSetValue>(id, value, text, ""));
                } else if (kind == 2) {
                    TVec2 value;
                    if (!reader.Float(value.x) || !reader.Float(value.y)) return;
                    items_.push_back(std::make_unique<CSetValue2d>(id, value, text, ""));
                }
                break;
            }
            case 2: {
                // Starts at 0, so a record that leaves the flag out uses SetAnimation.
                std::uint8_t noSet = 0;
                if (!reader.String(text) || !reader.OptionalString(id) ||
                    !reader.OptionalByte(noSet)) {
                    return;
                }
                items_.push_back(std::make_unique<CSetAnimation>(id, text, noSet != 0));
                break;
            }
            case 3:
                if (!reader.String(text) || !reader.OptionalString(id)) return;
                items_.push_back(std::make_unique<CUnhandle>(id, text));
                break;
            // There is no stored length to skip by, so the byte after an unknown one is read as
            // the next record type.
            default:
                break;  // an unknown record byte stands alone
        }
    }
}
