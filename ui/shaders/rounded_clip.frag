#version 440
// Cuts a layer to a rounded rectangle of the layer's own size (one pixel of anti-aliasing).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 color;
    vec4 shape;
    vec2 item_size;
    float radius;
    float blur;
};
layout(binding = 1) uniform sampler2D source;
float rounded_box(vec2 p, vec2 half_size, float r) {
    vec2 q = abs(p) - half_size + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    vec2 half_size = item_size * 0.5;
    vec2 p = qt_TexCoord0 * item_size;
    float r = min(radius, min(half_size.x, half_size.y));
    float d = rounded_box(p - half_size, half_size, r);
    float a = clamp(0.5 - d, 0.0, 1.0);
    fragColor = texture(source, qt_TexCoord0) * a * qt_Opacity;
}
