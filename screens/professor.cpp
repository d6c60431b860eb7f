/*
 * Plays a talk as a state machine whose state is the animator's current animation. Show queues a
 * phrase and starts "show"; once that has stopped, an Update that finds the bubble hidden takes
 * one phrase from the queue, or starts "hide" when the queue is empty. When "hide" has stopped,
 * the view's script runs first and the held item is handed over after it.
 */
#include "screens/professor.h"

#include "ambient/dynamic_object.h"
#include "foundation/screen_size.h"
#include "media/resource_manager.h"
#include "quest/quest.h"
#include "quest/quest_event.h"
#include "quest/view.h"
#include "scene/character_effect.h"
#include "ui/cursor_manager.h"

namespace {

constexpr const char* kLayout = "assets/effects/professor.xml";
constexpr const char* kBubble = "assets/effects/character.xml";
constexpr float kBubbleX = 800.0f;
constexpr float kBubbleY = 350.0f;
constexpr float kPhraseSeconds = 5.0f;

// The sub-objects of the character that a pose switches.
constexpr const char* kArm = "arm";
constexpr const char* kFlask = "flask";
constexpr const char* kKey = "key";
constexpr const char* kOpenHand[] = {"shoulder", "forearm", "cepohca", "blik6"};

}  // namespace

Professor::Professor(CQuest* quest) : quest_(quest) {
    SetName("professor");
    SetPosition(0, 0);
    SetSize(kScreenWidth, kScreenHeight);
    animator_.SetAssetMap(GetAssetMap());
    animator_.LoadFromFile(kLayout, true);
    character_ = std::make_unique<CCharacterEffect>(kBubble, kBubbleX, kBubbleY, false);
    animator_.SetAnimation("show");
}

Professor::~Professor() = default;

CDynamicObject* Professor::GetModel() const { return DynamicCast<CDynamicObject>(animator_.GetModel("professor")); }

// A call during a talk puts its phrase behind those still waiting, but replaces the item and
// starts the arrival again.
void Professor::Show(const std::string& text, const std::string& item, const std::string& extra) {
    finished_ = false;
    phrases_.push_back(text);
    item_ = item;
    extra_ = extra;
    if (CDynamicObject* model = GetModel()) {
        // The vial and the key case are held up in the arm; with anything else the arm stays
        // down and the open hand shows.
        const bool vial = item == "vial3";
        const bool keyCase = item == "key_case";
        auto show = [model](const char* name, bool shown) {
            if (shown)
                model->ShowObject(name);
            else
                model->HideObject(name);
        };
        // Each part is set on every call, so nothing of the previous pose remains. "key_case"
        // shows the arm and the key and hides the flask and the open hand; an empty item shows the
        // open hand and hides the other three.
        show(kArm, vial || keyCase);
        show(kFlask, vial);
        show(kKey, keyCase);
        for (const char* name : kOpenHand) show(name, !vial && !keyCase);
    }
    animator_.SetAnimation("show");
}

void Professor::AddPhrase(const std::string& text) { phrases_.push_back(text); }

bool Professor::HasEnded(const char* animation) {
    CAnimator::CAnim* current = animator_.GetCurrentAnimation();
    // The name has to match too: once "hide" is current, a "show" that stopped earlier no longer
    // counts as ended.
    return current != nullptr && current->GetName() == animation && !current->IsPlaying();
}

void Professor::Update(float seconds) {
    if (finished_) return;
    animator_.Update(seconds);
    // With two phrases queued, the first appears after the arrival, the second once the first
    // bubble is hidden, and the departure starts when the second is hidden as well.
    if (HasEnded("show") && character_->IsBubbleHidden()) {
        if (!phrases_.empty()) {
            const std::string phrase = phrases_.front();
            phrases_.pop_front();
            // A phrase without a text shows nothing; the next one follows at the next update.
            character_->SetText(phrase, kPhraseSeconds);
        } else {
            animator_.SetAnimation("hide");
        }
    }
    if (HasEnded("hide")) {
        // The flag and the queue are settled before the script and the quest are called, so a Show
        // made from there can clear the flag again and keep its phrase. A phrase added while
        // "hide" plays is dropped here.
        finished_ = true;
        phrases_.clear();
        if (quest_ != nullptr) {
            if (IView* view = quest_->GetActiveView()) view->RunScript("OnProfTalk", std::string(), std::string());
            if (!item_.empty()) {
                // Cleared before the hand-over, so the item is given once whatever the quest does.
                const std::string item = item_;
                item_.clear();
                quest_->AcquireItem(item, extra_);
            }
        }
    }
    // The order matters: the panel is raised after this window and so ends up in front of it.
    BringToFront();
    if (quest_ != nullptr)
        if (TWindow* panel = quest_->GetPanel()) panel->BringToFront();
    character_->Update(seconds);
}

void Professor::Draw() {
    animator_.Render();
    character_->Draw();
}

bool Professor::OnMouseDown(const TPoint&) {
    if (character_->IsBubbleShown()) character_->HideBubble();
    return true;
}

bool Professor::OnMouseMove(const TPoint&) {
    if (GetCursorName() != "default") SetCursorByName("default");
    return true;
}

void Professor::QueueTalkEvents() {
    if (quest_ == nullptr) return;
    quest_->PostEvent(SQuestEvent("prof_talk"), 0);
    if (item_.empty()) return;
    SQuestEvent acquire("show_acquire");
    acquire.params.push_back(item_);
    if (!extra_.empty()) acquire.params.push_back(extra_);
    quest_->PostEvent(acquire, 0);
}
