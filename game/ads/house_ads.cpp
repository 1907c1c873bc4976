/*
 * Puts the local service's ads on screen and fills them with the promotions from settings.
 * Creation sets up the service if none is there, reads the promotions and hides both layers. After
 * that update polls the service: the change between showing and not showing, remembered in
 * wasShowing_, picks the next promotion or starts the tap guard, while countdown and banner follow
 * the service's current state. The buttons leave the overlay alone; they close the ad in the
 * service and update then hides the layer.
 */
#include "game/ads/house_ads.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/open_page.h"
#include "engine/ui/ui_system.h"

namespace game {
using namespace engine;

void HouseAds::describe(TypeBuilder<HouseAds>& t) {
  t.field("screen", &HouseAds::screen)
      .field("headline", &HouseAds::headline)
      .field("message", &HouseAds::message)
      .field("countdown", &HouseAds::countdown)
      .field("closeButton", &HouseAds::closeButton)
      .field("getButton", &HouseAds::getButton)
      .field("banner", &HouseAds::banner)
      .field("bannerText", &HouseAds::bannerText)
      .field("tapGuardSeconds", &HouseAds::tapGuardSeconds)
      .op("Close", &HouseAds::Close)
      .op("OpenPromo", &HouseAds::OpenPromo);
}

HouseAds* HouseAds::bringUp(World& world) {
  if (auto* existing = world.findComponent<HouseAds>(true)) return existing;
  GameObject* o = nullptr;
  std::string error;
  if (auto prefab = world.loadPrefab("HouseAd", &error)) o = world.instantiate(*prefab, Vec3(0), quatIdentity());
  if (!o) {
    // Without the overlay the ads still load, show and close by themselves.
    logLine("ads: the HouseAd prefab cannot be built (", error, "); house ads run without pictures");
    o = world.createObject("HouseAd");
  }
  world.makePersistent(o);
  // A bare object has no component yet, so one is added. Its references are then empty, which is
  // why the other methods test them before use.
  auto* h = o->getComponent<HouseAds>();
  return h ? h : o->addComponent<HouseAds>();
}

void HouseAds::onCreate() {
  if (!world().service<AdService>())
    own_ = std::make_unique<LocalAdService>(world(), LocalAdConfig::fromSettings(Settings::global()));
  const Settings& settings = Settings::global();
  // Numbering must have no gaps: with headlines 1, 2 and 4 set, the loop stops at 3 and keeps two
  // promotions. Numbers above 9 are not read.
  for (int n = 1; n <= 9; ++n) {
    std::string key = "ads.house_ad_" + std::to_string(n) + "_";
    if (!settings.has(key + "headline")) break;
    promos_.push_back({settings.getString(key + "headline"), settings.getString(key + "message"),
                       settings.getString(key + "page")});
  }
  if (GameObject* s = screen.get()) s->setActive(false);
  if (GameObject* b = banner.get()) b->setActive(false);
}

// own_ is empty when another service was installed first; that one is left alone.
void HouseAds::onDestroy() { own_.reset(); }

// Gives nullptr both when no service is installed and when the installed one is of another type,
// so callers must test the result.
LocalAdService* HouseAds::local() const { return dynamic_cast<LocalAdService*>(world().service<AdService>()); }

void HouseAds::Close() {
  if (LocalAdService* s = local()) s->close();
}

void HouseAds::OpenPromo() {
  // The key is empty while the ad shows the service's own lines; the call then returns without
  // closing the ad. A key whose setting is empty is logged, and the ad still closes.
  if (pageKey_.empty()) return;
  std::string address = Settings::global().getString(pageKey_);
  if (address.empty()) logLine("ads: no page address in the setting ", pageKey_);
  else openPage(address);
  Close();
}

void HouseAds::update() {
  LocalAdService* s = local();
  const LocalAdService::ShownAd* ad = s ? s->showing() : nullptr;
  if (GameObject* sc = screen.get(); sc && sc->activeSelf() != (ad != nullptr)) sc->setActive(ad != nullptr);
  // Runs once as an ad appears, so the texts stay put while it is up. With three promotions,
  // successive ads take entries 0, 1, 2 and then 0 again.
  if (ad && !wasShowing_) {
    // The next game of the publisher in turn, or the service's own lines.
    const Promo* promo = promos_.empty() ? nullptr : &promos_[shownPromos_++ % promos_.size()];
    pageKey_ = promo ? promo->pageKey : std::string();
    if (ui::Text* h = headline.get()) h->setText(promo ? promo->headline : s->config().headline);
    if (ui::Text* m = message.get()) m->setText(promo ? promo->message : s->config().message);
    if (GameObject* g = getButton.get()) g->setActive(promo != nullptr);
    // No real count is below 0, so -1 forces the countdown text to be written for the new ad.
    shownSeconds_ = -1;
  }
  if (!ad && wasShowing_)
    if (auto* ui = world().service<ui::UiSystem>()) ui->ignorePressesFor(tapGuardSeconds);
  wasShowing_ = ad != nullptr;
  if (ad) {
    // Rounded up, so 4.2 seconds left reads 5. The text is set only when this whole number
    // changes.
    int n = int(std::ceil(std::max(0.f, ad->remaining)));
    if (n != shownSeconds_) {
      shownSeconds_ = n;
      char buf[32];
      std::snprintf(buf, sizeof buf, "Closes in %d", n);
      if (ui::Text* c = countdown.get()) c->setText(buf);
    }
  }
  // If several banners are loaded and shown, the last in the list wins; with none, the null
  // pointer hides the strip.
  const LocalAdService::Banner* shownBanner = nullptr;
  if (s)
    for (auto& b : s->banners())
      if (b.loaded && b.shown) shownBanner = &b;
  showBanner(shownBanner);
}

void HouseAds::showBanner(const LocalAdService::Banner* b) {
  GameObject* strip = banner.get();
  if (!strip) return;
  if (strip->activeSelf() != (b != nullptr)) strip->setActive(b != nullptr);
  if (!b) return;
  if (auto* r = strip->getComponent<ui::UIRect>()) {
    // Anchor the strip at the banner's place, sized as the service would draw it.
    static const Vec2 anchors[] = {{0, 1}, {0.5f, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}};
    // The position's numeric value is the table index, so the seven entries must keep the order of
    // the enum.
    Vec2 a = anchors[int(b->position)];
    // With the pivot equal to the anchor and no offset, the strip's own corner or edge middle
    // meets the same point of its parent, which keeps it inside the edge.
    r->anchorMin = r->anchorMax = r->pivot = a;
    r->anchoredPosition = Vec2(0);
    r->sizeDelta = adBannerPixels(b->size);
  }
  if (ui::Text* t = bannerText.get()) t->setText(b->unit);
}

}  // namespace game
