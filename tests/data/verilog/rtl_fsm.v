// A state machine whose case names every state and has no default.
module fsm(input clk, input go, output reg busy);
  reg [1:0] state;
  always @(posedge clk)
    case (state)
      2'd0: begin state <= go ? 2'd1 : 2'd0; busy <= 0; end
      2'd1: begin state <= 2'd2; busy <= 1; end
      2'd2: begin state <= 2'd3; busy <= 1; end
      2'd3: begin state <= 2'd0; busy <= 0; end
    endcase
endmodule
