/*
 * Supplies default behaviour for models, which hold their animator unowned and ignore callbacks
 * unless overridden.
 */
#include "animation/anim_model.h"

CAnimModel::CAnimModel(CAnimator* animator, const std::string& name)
    : CHandle(name), animator_(animator) {}

CAnimModel::~CAnimModel() = default;

std::string CAnimModel::GetClassName() const { return "CAnimModel"; }

void CAnimModel::OnCallBack(std::intptr_t) {}
