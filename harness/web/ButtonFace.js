// The button face the browser's own system colours give, as 0xRRGGBB, as it is and not as
// forced colours would force a span's colour.
(() => {
  const probe = document.createElement('span');
  probe.style.cssText = 'color: ButtonFace; forced-color-adjust: none';
  document.body.append(probe);
  const [r, g, b] = getComputedStyle(probe).color.match(/\d+/g).map(Number);
  probe.remove();
  return (r << 16) | (g << 8) | b;
})()
