// The two forms of the mesh descriptor, both filling a CDynamicObject: the binary ".dyn" form,
// read through the bounds-checked byte reader, and the XML form with the root "DYNAMIC".
#include <algorithm>

#include "ambient/dynamic_object.h"
#include "ambient/mesh_effects.h"
#include "ambient/mesh_object.h"
#include "foundation/byte_reader.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"

namespace {

// The binary form cuts a texture name right after its first ".png", or else right after its
// first ".apng"; a name with neither is kept as it stands.
std::string CutTextureName(const std::string& name) {
    for (const char* extension : {".png", ".apng"}) {
        const std::size_t at = name.find(extension);
        if (at != std::string::npos) return name.substr(0, at + std::string(extension).size());
    }
    return name;
}

bool ReadInt(SByteReader& reader, std::int32_t& value) {
    std::uint32_t bits = 0;
    if (!reader.Dword(bits)) return false;
    value = static_cast<std::int32_t>(bits);
    return true;
}

// The professor's mesh is played in loops whatever its file says. Its path is matched as the
// game writes it: the dialogs folder, then "/professor/prof.dyn", so that two slashes meet.
const char kProfessorPath[] = "assets/dialogs//professor/prof.dyn";

// The first top-level element of a loaded document, or null.
TXmlNode* FirstElement(TXmlNode& document) {
    TXmlNode* child = nullptr;
    if (!document.NextChild(child)) return nullptr;
    return child;
}

}  // namespace

void CDynamicObject::AddAnimation(std::unique_ptr<SDynAnimation> animation) {
    // A span beyond any real animation (over half an hour of frames) can only come from a damaged
    // descriptor; playing or finishing it would step for hours, so it is not taken.
    const long long span = static_cast<long long>(animation->end) - animation->start;
    if (span > kMaxAnimationFrames || span < -kMaxAnimationFrames) return;
    const std::string name = animation->name;
    animations_.emplace(name, std::move(animation));  // an existing name keeps its first record
}

void CDynamicObject::CenterOnObjects() {
    if (objects_.empty()) return;
    double x = 0.0, y = 0.0;
    for (auto& object : objects_) {
        x += object->GetPosition().x;
        y += object->GetPosition().y;
    }
    const auto count = static_cast<double>(objects_.size());
    centre_ = TVec2(static_cast<float>(x / count), static_cast<float>(y / count));
    pos_.SetValue(centre_);
}

// ---- Binary form -----------------------------------------------------------------------------

bool CDynamicObject::ReadTrailingRecord(SByteReader& reader) {
    std::int32_t kind = 0;
    if (!ReadInt(reader, kind)) return false;
    // A record of an unknown kind or type is what was read of it; the next one follows.
    if (kind != 1 && kind != 2) return true;
    std::string type;
    if (!reader.String(type)) return false;
    if (type != "part_system" && type != "sound") return true;

    if (kind == 1 && type == "part_system") {
        std::string name, object, description;
        if (!reader.String(name) || !reader.String(object) || !reader.String(description)) return false;
        if (effects_.count(name) != 0) return true;  // the first effect of a name stays
        auto effect = std::make_unique<CDynEffect_PartSystem>();
        CDynEffect_PartSystem* added = effect.get();
        effects_.emplace(name, std::move(effect));
        TXmlNode document;
        document.Load(description);
        if (TXmlNode* element = FirstElement(document)) added->Init(object, *element, GetAnimator(), this);
        return true;
    }
    if (kind == 1) {
        std::string name, sound;
        if (!reader.String(name) || !reader.String(sound)) return false;
        if (effects_.count(name) != 0) return true;
        auto effect = std::make_unique<CDynEffect_Sound>();
        effect->Init(sound);
        effects_.emplace(name, std::move(effect));
        return true;
    }

    std::unique_ptr<CDynEvent> event;
    if (type == "part_system")
        event = std::make_unique<CDynEvent_PartSystem>(this);
    else
        event = std::make_unique<CDynEvent_Sound>(this);
    event->type = type;
    if (!reader.String(event->target) || !ReadInt(reader, event->frame) || !reader.String(event->parameter) ||
        !ReadInt(reader, event->value))
        return false;
    events_.push_back(std::move(event));
    return true;
}

void CDynamicObject::LoadDescriptor(const std::uint8_t* data, std::size_t size, const std::string& path) {
    SByteReader reader(data, size);
    std::int32_t header[5] = {};
    for (std::int32_t& field : header)
        if (!ReadInt(reader, field)) return;  // without a whole header nothing is loaded
    firstFrame_ = header[0];
    lastFrame_ = header[1];
    const std::int32_t animationCount = header[2];
    const std::int32_t materialCount = header[3];
    const std::int32_t objectCount = header[4];

    // Each stage runs only while the bytes before it were whole; a cut ends the reading, and
    // what was read whole stays.
    bool intact = true;
    std::string initial;
    for (std::int32_t i = 0; intact && i < animationCount; ++i) {
        auto animation = std::make_unique<SDynAnimation>();
        std::int32_t start = 0, end = 0;
        std::uint8_t loop = 0;
        intact = reader.String(animation->name) && ReadInt(reader, start) && ReadInt(reader, end) &&
                 reader.Byte(loop) && reader.String(animation->nextAnimation);
        if (!intact) break;
        animation->start = start;
        animation->end = end;
        animation->loop = loop != 0;
        if (i == 0) initial = animation->name;
        AddAnimation(std::move(animation));
    }
    if (animations_.empty()) {
        auto fallback = std::make_unique<SDynAnimation>();
        fallback->name = "default";
        fallback->start = firstFrame_;
        fallback->end = lastFrame_;
        AddAnimation(std::move(fallback));
    }
    if (path == kProfessorPath)
        for (auto& [name, animation] : animations_) animation->loop = true;

    for (std::int32_t i = 0; intact && i < materialCount; ++i) {
        std::int32_t id = 0, opacityCount = 0;
        std::string texture;
        intact = ReadInt(reader, id) && reader.String(texture) && ReadInt(reader, opacityCount);
        if (!intact) break;
        // A count the bytes left cannot hold is damage.
        if (opacityCount < 0 || static_cast<std::size_t>(opacityCount) > reader.Left() / 2) {
            intact = false;
            break;
        }
        if (materials_.count(id) != 0) {
            reader.Skip(2 * static_cast<std::size_t>(opacityCount));  // of two materials of an id the first stays
            continue;
        }
        auto material = std::make_unique<CDynMaterial>(id, CutTextureName(texture), this);
        material->ReadOpacityBinary(reader, opacityCount);
        materials_.emplace(id, std::move(material));
    }

    for (std::int32_t i = 0; intact && i < objectCount; ++i) {
        std::string name;
        std::int32_t materialId = 0;
        TVec3 position;
        intact = reader.String(name) && ReadInt(reader, materialId) && reader.Float(position.x) &&
                 reader.Float(position.y) && reader.Float(position.z);
        if (!intact) break;
        auto object = std::make_unique<CDynMeshObject>(name, position, materialId, this);
        intact = object->LoadMeshBinary(reader);
        if (!intact) break;  // a cut mesh record is dropped with its object
        if (!name.empty() && name[0] == '#') object->SetVisible(false);
        objects_.push_back(std::move(object));
    }

    while (intact && !reader.IsAtEnd()) intact = ReadTrailingRecord(reader);

    std::stable_sort(objects_.begin(), objects_.end(),
                     [](const auto& a, const auto& b) { return a->GetPosition().z > b->GetPosition().z; });
    CenterOnObjects();
    RebuildObjects();
    SetAnimation(initial.empty() ? std::string("default") : initial);
}

// ---- XML form --------------------------------------------------------------------------------

void CDynamicObject::LoadXmlDescriptor(const std::string& path) {
    TXmlNode document;
    document.Load(path);
    TXmlNode* root = FirstElement(document);
    if (root == nullptr || root->GetName() != "DYNAMIC") return;

    TXmlNode* child = nullptr;
    while (root->NextChild(child)) {
        const std::string kind = child->GetName();
        if (kind == "SCENE") {
            if (!child->GetAttribute("first_frame").empty()) firstFrame_ = StringToInt(child->GetAttribute("first_frame"));
            if (!child->GetAttribute("last_frame").empty()) lastFrame_ = StringToInt(child->GetAttribute("last_frame"));
            if (!child->GetAttribute("tick_per_frame").empty())
                ticksPerFrame_ = StringToInt(child->GetAttribute("tick_per_frame"));
            auto animation = std::make_unique<SDynAnimation>();
            animation->name = "default";
            animation->start = firstFrame_;
            animation->end = lastFrame_;
            animation->loop = true;
            AddAnimation(std::move(animation));
        } else if (kind == "ANIMATION") {
            auto animation = std::make_unique<SDynAnimation>();
            animation->start = StringToInt(child->GetAttribute("start"));
            animation->end = StringToInt(child->GetAttribute("end"));
            animation->name = child->GetAttribute("name");
            animation->loop = child->GetAttribute("loop") != "false";
            animation->nextAnimation = child->GetAttribute("next_anim");
            AddAnimation(std::move(animation));
        } else if (kind == "MATERIAL") {
            const std::string id = child->GetAttribute("id");
            const std::string texture = child->GetAttribute("texture");
            if (id.empty() || texture.empty()) continue;
            const int key = StringToInt(id);
            if (materials_.count(key) != 0) continue;
            auto material = std::make_unique<CDynMaterial>(key, texture, this);
            material->ReadOpacityXml(*child);
            materials_.emplace(key, std::move(material));
        } else if (kind == "OBJECT") {
            const TVec3 position(StringToFloat(child->GetAttribute("x")), StringToFloat(child->GetAttribute("y")),
                                 StringToFloat(child->GetAttribute("z")));
            auto object = std::make_unique<CDynMeshObject>(child->GetAttribute("id"), position,
                                                           StringToInt(child->GetAttribute("meterial_id")), this);
            object->LoadMeshXml(*child);
            objects_.push_back(std::move(object));
        }
    }

    std::stable_sort(objects_.begin(), objects_.end(),
                     [](const auto& a, const auto& b) { return a->GetPosition().z < b->GetPosition().z; });
    CenterOnObjects();
    RebuildObjects();
    // Without a SCENE there is no "default": the model then has no current animation and shows
    // its base lists.
    SetAnimation("default");
}
