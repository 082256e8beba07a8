#pragma once
// What the views ask of the items that corrections place on the image.
// Items implement it beside their QGraphicsItem base; the views find it
// with dynamic_cast.
class ISceneItemInterface
{
public:
    virtual ~ISceneItemInterface() = default;
    // A press on the item reports the item's position as the mouse's scene point.
    virtual bool isPositionReportedOnPress() const { return true; }
    // True only for on-image sliders, where a double click must not zoom.
    virtual bool isSliderItem() const { return false; }
};
